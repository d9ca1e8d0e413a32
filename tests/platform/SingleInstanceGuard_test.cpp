#include "SingleInstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable (a null value: unsets it) while it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value) : name(name), previous(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable() {
        if (previous.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, previous);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    QByteArray previous;
};

// Points XDG_RUNTIME_DIR at a fresh folder (or unsets it) while it lives.
class RuntimeFolder {
public:
    explicit RuntimeFolder(bool set)
        : variable("XDG_RUNTIME_DIR", set ? QFile::encodeName(folder.path()) : QByteArray()) {}
    QString Path() const { return folder.path(); }

private:
    QTemporaryDir folder;
    ScopedVariable variable;
};

const QString Name = QStringLiteral("Notifications de Corvanelle");

TEST(SingleInstanceGuard, LockFileLivesInTheRuntimeFolder) {
    RuntimeFolder runtime(true);
    EXPECT_EQ(SingleInstanceGuard::LockFilePath(Name),
              runtime.Path() + QStringLiteral("/Notifications de Corvanelle.lock"));
    EXPECT_EQ(SingleInstanceGuard::LockFilePath(QStringLiteral("../a/b")),
              runtime.Path() + QStringLiteral("/_a_b.lock"));
}

TEST(SingleInstanceGuard, LockFileFallsBackToAPerUserFileInTheTemporaryFolder) {
    RuntimeFolder runtime(false);
    const QString path = SingleInstanceGuard::LockFilePath(Name);
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Notifications de Corvanelle-%1.lock").arg(getuid()));
}

TEST(SingleInstanceGuard, SecondHolderIsRefusedUntilTheFirstEnds) {
    RuntimeFolder runtime(true);
    std::optional<SingleInstanceGuard> first(std::in_place, Name);
    EXPECT_EQ(first->State(), SingleInstanceGuard::Result::Acquired);
    {
        SingleInstanceGuard second(Name);
        EXPECT_TRUE(second.AlreadyRunning());
        // Another name is another instance.
        EXPECT_EQ(SingleInstanceGuard(QStringLiteral("Autre")).State(), SingleInstanceGuard::Result::Acquired);
    }
    // A refused start leaves the holder untouched.
    EXPECT_TRUE(SingleInstanceGuard(Name).AlreadyRunning());
    first.reset();
    EXPECT_EQ(SingleInstanceGuard(Name).State(), SingleInstanceGuard::Result::Acquired);
    EXPECT_TRUE(QFile::exists(SingleInstanceGuard::LockFilePath(Name)));
}

TEST(SingleInstanceGuard, ProgramsStartedByTheHolderDoNotKeepTheName) {
    RuntimeFolder runtime(true);
    QProcess child;
    {
        SingleInstanceGuard holder(Name);
        ASSERT_EQ(holder.State(), SingleInstanceGuard::Result::Acquired);
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        ASSERT_TRUE(child.waitForStarted());
    }
    EXPECT_EQ(SingleInstanceGuard(Name).State(), SingleInstanceGuard::Result::Acquired);
    child.kill();
    child.waitForFinished();
}

// Points TMPDIR at a fresh folder, with XDG_RUNTIME_DIR unset, while it lives.
class SharedTemporaryFolder {
public:
    QString Path() const { return folder.path(); }

private:
    RuntimeFolder runtime{false};
    QTemporaryDir folder;
    ScopedVariable variable{"TMPDIR", QFile::encodeName(folder.path())};
};

// Another process holding an advisory lock on the file until it is destroyed.
class LockHolder {
public:
    explicit LockHolder(const QString& path) {
        process.start(QStringLiteral("flock"),
                      {path, QStringLiteral("-c"), QStringLiteral("echo held; exec sleep 60")});
        EXPECT_TRUE(process.waitForReadyRead(10000)) << "flock did not take the lock";
    }
    ~LockHolder() {
        process.kill();
        process.waitForFinished();
    }

private:
    QProcess process;
};

constexpr uid_t OtherUser = 65534;

// What another user may have put in the shared temporary folder in place of the lock file.
void PlantFile(const QString& path, mode_t mode, uid_t owner) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
    ASSERT_EQ(chown(QFile::encodeName(path).constData(), owner, static_cast<gid_t>(-1)), 0);
}

TEST(SingleInstanceGuard, SomethingPlantedInPlaceOfTheLockFileGivesWayToThePrivateFolder) {
    if (geteuid() != 0)
        GTEST_SKIP() << "planting files of another user needs root";
    struct Case {
        const char* name;
        std::function<void(const QString& path)> plant;
        bool heldByAnotherProcess;
    };
    const std::vector<Case> cases = {
        {"world-writable file held by another process", [](const QString& path) { PlantFile(path, 0666, getuid()); },
         true},
        {"another user's file held by another process", [](const QString& path) { PlantFile(path, 0644, OtherUser); },
         true},
        {"another user's private file", [](const QString& path) { PlantFile(path, 0600, OtherUser); }, false},
        {"symbolic link", [](const QString& path) { QFile::link(path + QStringLiteral(".target"), path); }, false},
        {"FIFO", [](const QString& path) { ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0666), 0); }, false},
        {"folder", [](const QString& path) { QDir().mkpath(path); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedTemporaryFolder temporary;
        const QString planted = SingleInstanceGuard::LockFilePath(Name);
        ASSERT_TRUE(planted.startsWith(temporary.Path()));
        c.plant(planted);
        std::optional<LockHolder> holder;
        if (c.heldByAnotherProcess)
            holder.emplace(planted);

        SingleInstanceGuard first(Name);
        EXPECT_EQ(first.State(), SingleInstanceGuard::Result::Acquired);
        EXPECT_TRUE(SingleInstanceGuard(Name).AlreadyRunning());
        EXPECT_FALSE(QFile::exists(planted + QStringLiteral(".target")));

        struct stat folder {};
        const QString privateFolder = QFileInfo(SingleInstanceGuard::PrivateLockFilePath(Name)).path();
        ASSERT_EQ(lstat(QFile::encodeName(privateFolder).constData(), &folder), 0);
        EXPECT_TRUE(S_ISDIR(folder.st_mode));
        EXPECT_EQ(folder.st_mode & 07777, 0700u);
        EXPECT_EQ(folder.st_uid, geteuid());
    }
}

// With the private folder taken too, nothing can be trusted: the start is not guarded.
TEST(SingleInstanceGuard, APrivateFolderOfAnotherUserIsNotUsed) {
    if (geteuid() != 0)
        GTEST_SKIP() << "planting files of another user needs root";
    SharedTemporaryFolder temporary;
    QFile::link(temporary.Path() + QStringLiteral("/target"), SingleInstanceGuard::LockFilePath(Name));
    const QString privateFolder = QFileInfo(SingleInstanceGuard::PrivateLockFilePath(Name)).path();
    ASSERT_TRUE(QDir().mkpath(privateFolder));
    ASSERT_EQ(chown(QFile::encodeName(privateFolder).constData(), OtherUser, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(SingleInstanceGuard(Name).State(), SingleInstanceGuard::Result::NotGuarded);
    EXPECT_FALSE(QFile::exists(SingleInstanceGuard::PrivateLockFilePath(Name)));
}

// The user's own lock file in the runtime folder, replaced by a link, is not followed either.
TEST(SingleInstanceGuard, SymbolicLinkInPlaceOfTheLockFileIsNotFollowed) {
    RuntimeFolder runtime(true);
    SharedTemporaryFolder temporary;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.Path()));
    const QString target = runtime.Path() + QStringLiteral("/target");
    QFile::link(target, SingleInstanceGuard::LockFilePath(Name));
    SingleInstanceGuard guard(Name);
    EXPECT_EQ(guard.State(), SingleInstanceGuard::Result::Acquired);
    EXPECT_TRUE(SingleInstanceGuard(Name).AlreadyRunning());
    EXPECT_FALSE(QFile::exists(target));
}

TEST(SingleInstanceGuard, MissingRuntimeFolderFallsBackToTheTemporaryFolder) {
    RuntimeFolder runtime(true);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.Path() + QStringLiteral("/missing")));
    EXPECT_TRUE(SingleInstanceGuard::LockFilePath(Name).startsWith(QDir::tempPath()));
}

}  // namespace
