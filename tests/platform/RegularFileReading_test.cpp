#include "RegularFileReading.h"

#include "FileContent.h"
#include "FileDescriptor.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <thread>

namespace {

constexpr qint64 Bound = 16;

int FirstAllowedProcessor() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    int processor = 0;
    while (processor < CPU_SETSIZE - 1 && !CPU_ISSET(processor, &allowed))
        ++processor;
    return processor;
}

bool RunOnProcessor(int processor) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    return pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
}

// Follows the inotify events of the file at the path until its reader closes it, appending one
// byte at the first read. True when a read ended after the append: the queue keeps the order,
// so an access queued after the append's own event is a later read.
bool AppendAfterFirstRead(int events, const QByteArray& path) {
    bool written = false;
    bool writeQueued = false;
    bool readAfterWrite = false;
    for (bool closed = false; !closed;) {
        pollfd ready{events, POLLIN, 0};
        if (poll(&ready, 1, 60000) != 1)
            return false;
        alignas(inotify_event) char buffer[4096];
        const ssize_t got = read(events, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            closed = closed || (event->mask & IN_CLOSE_NOWRITE);
            readAfterWrite = readAfterWrite || (writeQueued && (event->mask & IN_ACCESS));
            writeQueued = writeQueued || (event->mask & IN_MODIFY);
            if (!written && (event->mask & IN_ACCESS)) {
                const FileDescriptor file(open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC));
                written = write(file.Get(), "+", 1) == 1;
            }
        }
    }
    return readAfterWrite;
}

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
        // Its size reads 0 while it holds more than the bound: what was read is measured too.
        {"kernel file that holds more than its size says", [] { return true; }, QStringLiteral("/proc/self/status")},
        {"missing file", [] { return true; }, Path("missing")},
    };
    for (const auto& testCase : cases) {
        ASSERT_TRUE(testCase.make()) << testCase.what;
        EXPECT_FALSE(ReadRegularFile(testCase.path, Bound)) << testCase.what;
    }
}

// The reader and the writer share one processor, the reader at idle priority: the writer, woken
// by the reader's first read, appends before the reader goes on. The inotify queue tells whether
// the write came between two reads; a round where it did not proves nothing and is run again.
TEST_F(RegularFileReadingTest, AFileWrittenWhileItIsReadGivesNothing) {
    constexpr qint64 Size = qint64{8} << 20;
    const QByteArray path = QFile::encodeName(Path("growing"));
    const int processor = FirstAllowedProcessor();
    for (int round = 0; round < 50; ++round) {
        WriteFileContent(Path("growing"), "");
        ASSERT_EQ(truncate(path.constData(), Size), 0);
        const FileDescriptor events(inotify_init1(IN_CLOEXEC));
        ASSERT_GE(inotify_add_watch(events.Get(), path.constData(), IN_ACCESS | IN_MODIFY | IN_CLOSE_NOWRITE), 0);
        bool readAfterWrite = false;
        std::thread writer([&] {
            RunOnProcessor(processor);
            readAfterWrite = AppendAfterFirstRead(events.Get(), path);
        });
        std::optional<RegularFileContent> result;
        std::thread reader([&] {
            const sched_param idle{};
            if (RunOnProcessor(processor))
                pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
            result = ReadRegularFile(Path("growing"), 2 * Size);
        });
        reader.join();
        writer.join();
        if (readAfterWrite) {
            EXPECT_FALSE(result) << "read " << (result ? result->Bytes.size() : 0) << " bytes of a file that grew";
            return;
        }
    }
    FAIL() << "the write never came between two reads";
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
