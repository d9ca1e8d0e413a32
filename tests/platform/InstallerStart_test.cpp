/*
 * Tests that starting an installer runs exactly the bytes whose signature was checked.
 * RecordingInstaller supplies a signed script that records its arguments and can be waited for.
 * SwapOnStart records each started path in Started and tells whether its swapped-in content ran.
 * The checked bytes must run from a fresh private folder beside the installer, and installers that
 * fail the check must start nothing and leave no copy folder behind.
 */
#include "InstallerStart.h"

#include "FileContent.h"
#include "InstallerSigner.h"
#include "RecordingInstaller.h"
#include "SwapOnStart.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class InstallerStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Each test starts from a validly signed recording script; StartsNothingThatFailsTheCheck
        // rewrites it to break that signature.
        signer.SignFile(installer.Path());
    }

    QTemporaryDir folder;
    RecordingInstaller installer{folder.filePath(QStringLiteral("update.exe"))};
    InstallerSigner signer;
};

// The file is replaced by unsigned content after the check: the checked bytes run, from a
// fresh folder that only this user can write to, and the replacement never runs.
TEST_F(InstallerStartTest, RunsTheBytesThatWereCheckedEvenWhenTheFileChangesAfterTheCheck) {
    SwapOnStart swap(installer.Path());
    ASSERT_TRUE(StartVerifiedInstaller(installer.Path(), QStringLiteral("/opt/corvanelle"), signer.PublicKey()));
    ASSERT_TRUE(installer.WaitUntilRun());
    // The installer gets /SILENT and a /DIR= argument built from the target folder passed to
    // StartVerifiedInstaller.
    EXPECT_EQ(installer.Arguments(), QStringList({QStringLiteral("/SILENT"), QStringLiteral("/DIR=/opt/corvanelle")}));
    EXPECT_FALSE(swap.SwappedContentRan());

    ASSERT_EQ(swap.Started.size(), 1);
    const QString started = swap.Started.first();
    // The started program is a copy, not the file at the checked path.
    EXPECT_NE(started, installer.Path());
    EXPECT_EQ(ReadFileContent(started), RecordingInstaller::Script());
    struct stat copyFolder {};
    ASSERT_EQ(lstat(QFile::encodeName(QFileInfo(started).absolutePath()).constData(), &copyFolder), 0);
    EXPECT_TRUE(S_ISDIR(copyFolder.st_mode));
    // The mask keeps the setuid, setgid and sticky bits in the comparison as well, so the folder
    // must be exactly 0700.
    EXPECT_EQ(copyFolder.st_mode & 07777, 0700u);
    EXPECT_EQ(copyFolder.st_uid, geteuid());
    // The copy folder's parent is the test folder, so the copy is made beside the installer.
    EXPECT_EQ(QFileInfo(QFileInfo(started).absolutePath()).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
}

// The file is replaced between the check and the copy: the copy holds the checked bytes.
TEST_F(InstallerStartTest, CopiesTheBytesThatWereCheckedEvenWhenTheFileChangesBeforeTheCopy) {
    const std::optional<VerifiedInstaller> checked = ReadVerifiedInstaller(installer.Path(), signer.PublicKey());
    ASSERT_TRUE(checked);
    const QString mark = installer.Path() + QStringLiteral(".swapped");
    // If this replacement ran instead of the checked bytes, it would create the mark file.
    WriteFileContent(installer.Path(), "#!/bin/sh\ntouch '" + QFile::encodeName(mark) + "'\n");
    // StartInstallerCopy takes the bytes already checked and does not read the file again.
    ASSERT_TRUE(StartInstallerCopy(installer.Path(), *checked, QStringLiteral("/opt/corvanelle")));
    ASSERT_TRUE(installer.WaitUntilRun());
    EXPECT_FALSE(QFile::exists(mark));
}

TEST_F(InstallerStartTest, StartsNothingThatFailsTheCheck) {
    const InstallerSigner otherSigner;
    SwapOnStart swap(installer.Path());
    EXPECT_FALSE(StartVerifiedInstaller(installer.Path(), QStringLiteral("/opt"), otherSigner.PublicKey()));
    // One appended line changes the bytes, so the existing signature no longer matches.
    WriteFileContent(installer.Path(), RecordingInstaller::Script() + "echo changed\n");
    EXPECT_FALSE(StartVerifiedInstaller(installer.Path(), QStringLiteral("/opt"), signer.PublicKey()));
    EXPECT_FALSE(StartVerifiedInstaller(folder.filePath(QStringLiteral("absent.exe")), QStringLiteral("/opt"),
                                        signer.PublicKey()));
    EXPECT_TRUE(swap.Started.isEmpty());
    // Failed starts must not leave behind any copy folder matching installer-*.
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("installer-*")}, QDir::Dirs).isEmpty());
}

}  // namespace
