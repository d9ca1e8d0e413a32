/*
 * Tests the start-up removal of leftovers from a data folder. RemoveInstallerCopies must delete
 * only folders named installer- plus six letters or digits that look exactly as mkdtemp makes
 * them. RemoveLeftOverFiles must delete only regular files whose whole name matches a pattern.
 * Each test builds the folder with the fixture's helpers, calls the function once, then lists or
 * stats what is left. The fixture keeps a second temporary folder holding one file, so tests can
 * check that links leading out of the data folder never make the cleanup touch what they point to.
 */
#include "StartUpCleanUp.h"

#include "FileContent.h"
#include "InstallerSigner.h"
#include "InstallerStart.h"
#include "RecordingInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The uid that chown gives the look-alike folder in the one case run only as root, so that the
// folder belongs to someone other than the test process.
constexpr uid_t OtherUser = 65534;

// A data folder with its leftovers, and a folder outside it that links may point into.
class StartUpCleanUpTest : public ::testing::Test {
protected:
    // Both temporary folders must exist before any test writes into them; the outside file is the
    // one every test expects to survive.
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        ASSERT_TRUE(outside.isValid());
        WriteFileContent(OutsideFile(), "à garder");
    }

    // Paths inside the data folder; the cleanup functions themselves receive data.path().
    QString Data(const QString& name) const { return QDir(data.path()).filePath(name); }
    QString OutsideFile() const { return QDir(outside.path()).filePath(QStringLiteral("précieux.txt")); }

    // A folder as mkdtemp makes it: a random name of the exact form, mode 0700.
    QString MakeCopyFolder() const {
        // mkdtemp rewrites the six X of this writable buffer in place, which is why the buffer is
        // decoded back rather than the path it came from.
        QByteArray pattern = QFile::encodeName(Data(QStringLiteral("installer-XXXXXX")));
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        return QFile::decodeName(pattern);
    }

    // chmod after mkpath makes the mode exactly the one given, sticky bit included; an ASSERT
    // failing here ends only this helper, not the calling test.
    static void MakeFolder(const QString& path, mode_t mode) {
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
    }

    // lstat rather than stat, so a link counts as present even when what it points to is gone,
    // which QFile::exists would not report.
    static bool Exists(const QString& path) {
        struct stat status {};
        return lstat(QFile::encodeName(path).constData(), &status) == 0;
    }

    QTemporaryDir data;
    QTemporaryDir outside;
};

// Whatever StartVerifiedInstaller left in the data folder besides the installer and its signature
// is removed, and so is a second hand-made copy holding a nested folder and file.
TEST_F(StartUpCleanUpTest, CopiesThatAnInstallerStartMadeAreRemovedWithWhatTheyHold) {
    RecordingInstaller installer(Data(QStringLiteral("update.exe")));
    const InstallerSigner signer;
    signer.SignFile(installer.Path());
    ASSERT_TRUE(StartVerifiedInstaller(installer.Path(), QStringLiteral("/opt"), signer.PublicKey()));
    // Waiting until the installer has run makes sure its copy exists before the cleanup looks for
    // it.
    ASSERT_TRUE(installer.WaitUntilRun());
    const QString other = MakeCopyFolder();
    // The inner folder's 0755 mode does not keep it: once the copy itself qualifies, everything it
    // holds goes with it.
    MakeFolder(other + QStringLiteral("/sous-dossier"), 0755);
    WriteFileContent(other + QStringLiteral("/sous-dossier/fichier"), "x");

    RemoveInstallerCopies(data.path());
    // Hidden and system entries are listed too, so no leftover such as a dot-file or a dangling
    // link escapes the check.
    EXPECT_EQ(QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList({QStringLiteral("update.exe"), QStringLiteral("update.exe.sig")}));
}

// A link found inside a copy goes as a link: what it points to is untouched.
TEST_F(StartUpCleanUpTest, LinksInsideACopyAreRemovedAsLinks) {
    const QString copy = MakeCopyFolder();
    MakeFolder(copy + QStringLiteral("/niveau"), 0700);
    // Links to a file and to the outside folder, one of them a level deeper, would let a cleanup
    // that follows links empty the outside folder; the checks below see it still holding its one
    // file with its content.
    ASSERT_TRUE(QFile::link(OutsideFile(), copy + QStringLiteral("/vers-fichier")));
    ASSERT_TRUE(QFile::link(outside.path(), copy + QStringLiteral("/vers-dossier")));
    ASSERT_TRUE(QFile::link(outside.path(), copy + QStringLiteral("/niveau/vers-dossier")));

    RemoveInstallerCopies(data.path());
    EXPECT_FALSE(Exists(copy));
    EXPECT_EQ(ReadFileContent(OutsideFile()), QByteArray("à garder"));
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("précieux.txt")});
}

// Only what mkdtemp made for this user goes; look-alikes stay, with what they hold.
TEST_F(StartUpCleanUpTest, LookAlikesOfACopyStay) {
    // needsRoot marks a case whose setup chowns the folder to another user, which only root may
    // do.
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        bool needsRoot = false;
    };
    // Returns a setup function that makes the folder with exactly that mode.
    const auto folderWithMode = [](mode_t mode) { return [mode](const QString& path) { MakeFolder(path, mode); }; };
    const std::vector<Case> cases = {
        {"a folder of the user's with the usual mode", folderWithMode(0755)},
        {"a private folder that others may enter", folderWithMode(0711)},
        {"a folder with the sticky bit", folderWithMode(01700)},
        {"a link to a folder", [this](const QString& path) { ASSERT_TRUE(QFile::link(outside.path(), path)); }},
        {"a link to a private folder",
         [this](const QString& path) {
             MakeFolder(outside.path() + QStringLiteral("/privé"), 0700);
             ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/privé"), path));
         }},
        {"a file", [](const QString& path) { WriteFileContent(path, "fichier"); }},
        {"another user's private folder",
         [](const QString& path) {
             MakeFolder(path, 0700);
             ASSERT_EQ(chown(QFile::encodeName(path).constData(), OtherUser, static_cast<gid_t>(-1)), 0);
         },
         true},
    };
    // Every case uses the same name, installer-Ab12Cd, which has the exact form, so only the
    // entry's type, mode or owner can make the cleanup keep it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without root the chown would fail, so the case is skipped with a printed notice rather
        // than reported as a failure.
        if (c.needsRoot && geteuid() != 0) {
            std::printf("skipped \"%s\": making another user's folder needs root\n", c.name);
            continue;
        }
        const QString path = Data(QStringLiteral("installer-Ab12Cd"));
        c.make(path);
        // Only a real folder gets a file inside; for a link to a folder, this write would land in
        // the outside folder.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            WriteFileContent(path + QStringLiteral("/garde"), "x");

        RemoveInstallerCopies(data.path());
        EXPECT_TRUE(Exists(path));
        EXPECT_TRUE(QFile::exists(OutsideFile()));
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
            EXPECT_TRUE(QFile::exists(path + QStringLiteral("/garde")));
        }
        // Both folders are emptied and recreated between cases, so one case's entry at the shared
        // name never carries into the next and the outside file starts fresh.
        ASSERT_TRUE(QDir(data.path()).removeRecursively() && QDir().mkpath(data.path()));
        ASSERT_TRUE(QDir(outside.path()).removeRecursively() && QDir().mkpath(outside.path()));
        WriteFileContent(OutsideFile(), "à garder");
    }
}

// These names differ from installer- plus six letters or digits in length, case, prefix or
// characters. Because they are 0700 folders of the user, just as mkdtemp makes, only their names
// keep them.
TEST_F(StartUpCleanUpTest, OnlyNamesOfTheExactFormAreCopies) {
    const QStringList kept = {QStringLiteral("installer-backup1"), QStringLiteral("installer-ab_def"),
                              QStringLiteral("installer-ab.def"),  QStringLiteral("installer-abcde"),
                              QStringLiteral("Installer-abcdef"),  QStringLiteral("xinstaller-abcdef")};
    for (const QString& name : kept)
        MakeFolder(Data(name), 0700);
    const QString copy = MakeCopyFolder();
    RemoveInstallerCopies(data.path());
    for (const QString& name : kept)
        EXPECT_TRUE(Exists(Data(name))) << name.toStdString();
    EXPECT_FALSE(Exists(copy));
}

// An entry goes only when its whole name matches and it is a regular file. rss1.xml.bak and
// xrss1.xml fail the match, while the link, dangling link, folder and named pipe at rss2 to rss5
// all stay.
TEST_F(StartUpCleanUpTest, LeftOverFilesGoOnlyWhenTheyAreRegularFiles) {
    const QRegularExpression name(QStringLiteral("rss[0-9]+\\.xml"));
    WriteFileContent(Data(QStringLiteral("rss1.xml")), "<rss/>");
    WriteFileContent(Data(QStringLiteral("rss1.xml.bak")), "<rss/>");
    WriteFileContent(Data(QStringLiteral("xrss1.xml")), "<rss/>");
    ASSERT_TRUE(QFile::link(OutsideFile(), Data(QStringLiteral("rss2.xml"))));
    ASSERT_TRUE(QFile::link(Data(QStringLiteral("absent")), Data(QStringLiteral("rss3.xml"))));
    MakeFolder(Data(QStringLiteral("rss4.xml")), 0700);
    // A named pipe at a matching name checks that the type test rejects more than links and
    // folders.
    ASSERT_EQ(mkfifo(QFile::encodeName(Data(QStringLiteral("rss5.xml"))).constData(), 0600), 0);

    RemoveLeftOverFiles(data.path(), name);
    EXPECT_EQ(QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList({QStringLiteral("rss1.xml.bak"), QStringLiteral("rss2.xml"), QStringLiteral("rss3.xml"),
                           QStringLiteral("rss4.xml"), QStringLiteral("rss5.xml"), QStringLiteral("xrss1.xml")}));
    EXPECT_EQ(ReadFileContent(OutsideFile()), QByteArray("à garder"));
}

// A folder that does not exist makes both functions return without throwing, even with a pattern
// matching every name.
TEST_F(StartUpCleanUpTest, AMissingFolderIsNoError) {
    RemoveInstallerCopies(Data(QStringLiteral("absent")));
    RemoveLeftOverFiles(Data(QStringLiteral("absent")), QRegularExpression(QStringLiteral(".*")));
    EXPECT_TRUE(QFile::exists(OutsideFile()));
}

}  // namespace
