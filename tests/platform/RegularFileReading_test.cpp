#include "RegularFileReading.h"

#include "FileContent.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

constexpr qint64 Bound = 16;

class RegularFileReadingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
};

TEST_F(RegularFileReadingTest, ReadsARegularFileUpToTheBound) {
    for (const QByteArray& content : {QByteArray(), QByteArray("short"), QByteArray(Bound, 'b')}) {
        WriteFileContent(Path("file"), content);
        const auto read = ReadRegularFile(Path("file"), Bound);
        ASSERT_TRUE(read) << content.size() << " bytes";
        EXPECT_EQ(read->Bytes, content);
        EXPECT_EQ(read->Identity, FileIdentityAt(Path("file")));
    }
}

// None of these may block or read without end.
TEST_F(RegularFileReadingTest, RefusesEverythingButARegularFileWithinTheBound) {
    WriteFileContent(Path("regular"), "regular");
    const auto link = [this](const char* name, const char* target) {
        return symlink(target, QFile::encodeName(Path(name)).constData()) == 0;
    };
    const struct {
        const char* what;
        std::function<bool()> make;
        QString path;
    } cases[] = {
        {"one byte past the bound",
         [this] {
             WriteFileContent(Path("long"), QByteArray(Bound + 1, 'l'));
             return true;
         },
         Path("long")},
        {"sparse file far past the bound",
         [this] {
             WriteFileContent(Path("sparse"), "");
             return truncate(QFile::encodeName(Path("sparse")).constData(), qint64{1} << 40) == 0;
         },
         Path("sparse")},
        {"link to a regular file", [&] { return link("to-regular", "regular"); }, Path("to-regular")},
        {"link to /dev/zero", [&] { return link("to-zero", "/dev/zero"); }, Path("to-zero")},
        {"/dev/zero", [] { return true; }, QStringLiteral("/dev/zero")},
        {"FIFO without a writer", [this] { return mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600) == 0; },
         Path("fifo")},
        {"folder", [] { return true; }, QStringLiteral("/")},
        {"missing file", [] { return true; }, Path("missing")},
    };
    for (const auto& testCase : cases) {
        ASSERT_TRUE(testCase.make()) << testCase.what;
        EXPECT_FALSE(ReadRegularFile(testCase.path, Bound)) << testCase.what;
    }
}

TEST_F(RegularFileReadingTest, TheIdentityChangesWhenTheFileIsRewrittenOrReplaced) {
    WriteFileContent(Path("file"), "first");
    const auto first = ReadRegularFile(Path("file"), Bound);
    ASSERT_TRUE(first);
    // Another size: two writes within one tick of the file system's clock keep their times.
    WriteFileContent(Path("file"), "rewritten");
    EXPECT_NE(FileIdentityAt(Path("file")), first->Identity) << "rewritten in place";
    const auto second = ReadRegularFile(Path("file"), Bound);
    ASSERT_TRUE(second);
    WriteFileContent(Path("replacement"), "other");
    ASSERT_TRUE(QFile::remove(Path("file")) && QFile::rename(Path("replacement"), Path("file")));
    EXPECT_NE(FileIdentityAt(Path("file")), second->Identity) << "replaced";
    EXPECT_FALSE(FileIdentityAt(Path("missing")));
}

}  // namespace
