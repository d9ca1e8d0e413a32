/*
 * Tests SingleInstanceGuard, which locks a file named after an instance name inside a data folder.
 * The first guard for a folder and name gets Acquired, and later ones see AlreadyRunning until it
 * is destroyed. A lock path holding anything but the user's own regular file that only the user
 * can write gives NotGuarded. A data folder that cannot be made gives Failed with the errno.
 * ScopedVariable and ScopedUmask change process-wide state for one scope, and LockHolder holds the
 * lock from another process.
 */
#include "SingleInstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable (a null value: unsets it) while it lives.
class ScopedVariable {
public:
    // The previous value is read before any change, so the destructor can restore it, or unset the
    // variable when it was null.
    ScopedVariable(const char* name, const QByteArray& value) : name(name), previous(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable() {
        if (previous.isNull())
            qunsetenv(name);
        else
            qputenv(name, previous);
    }
    // Copying is deleted so the restore happens exactly once.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    QByteArray previous;
};

const QString Name = QStringLiteral("Notifications de Corvanelle");

class SingleInstanceGuardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temporary.isValid()); }

    QString Path(const QString& name) const { return QDir(temporary.path()).filePath(name); }
    // The trailing slash and the non-ASCII name check that the lock path is joined without a
    // doubled separator.
    QString DataFolder() const { return Path(QStringLiteral("données/")); }
    QString LockFile() const { return SingleInstanceGuard::LockFilePath(DataFolder(), Name); }

    QTemporaryDir temporary;
};

TEST_F(SingleInstanceGuardTest, LockFileLivesInTheDataFolder) {
    EXPECT_EQ(LockFile(), Path(QStringLiteral("données/Notifications de Corvanelle.lock")));
    // Separators in the name cannot lead out of the data folder: "../a/b" becomes "_a_b.lock"
    // inside it.
    EXPECT_EQ(SingleInstanceGuard::LockFilePath(DataFolder(), QStringLiteral("../a/b")),
              Path(QStringLiteral("données/_a_b.lock")));
}

TEST_F(SingleInstanceGuardTest, SecondHolderIsRefusedUntilTheFirstEnds) {
    // The guard is held in an optional so the test can end the first holder partway through with
    // reset.
    std::optional<SingleInstanceGuard> first(std::in_place, DataFolder(), Name);
    EXPECT_EQ(first->State(), SingleInstanceGuard::Result::Acquired);
    {
        SingleInstanceGuard second(DataFolder(), Name);
        EXPECT_TRUE(second.AlreadyRunning());
        // Another name or another data folder is another instance.
        EXPECT_EQ(SingleInstanceGuard(DataFolder(), QStringLiteral("Autre")).State(),
                  SingleInstanceGuard::Result::Acquired);
        EXPECT_EQ(SingleInstanceGuard(Path(QStringLiteral("autres données")), Name).State(),
                  SingleInstanceGuard::Result::Acquired);
    }
    // A refused start leaves the holder untouched.
    EXPECT_TRUE(SingleInstanceGuard(DataFolder(), Name).AlreadyRunning());
    first.reset();
    EXPECT_EQ(SingleInstanceGuard(DataFolder(), Name).State(), SingleInstanceGuard::Result::Acquired);
    // Releasing drops only the lock; the lock file itself stays in place.
    EXPECT_TRUE(QFile::exists(LockFile()));
}

// Starts of one user from different environments share the data folder, so they share the lock.
TEST_F(SingleInstanceGuardTest, OneLockPerDataFolderWhateverTheEnvironment) {
    const QByteArray runtime = QFile::encodeName(Path(QStringLiteral("runtime")));
    const QByteArray otherTemporary = QFile::encodeName(Path(QStringLiteral("tmp")));
    QDir().mkpath(QFile::decodeName(runtime));
    QDir().mkpath(QFile::decodeName(otherTemporary));
    std::optional<SingleInstanceGuard> first;
    {
        // The first guard is taken with XDG_RUNTIME_DIR set; the second, with it unset and TMPDIR
        // moved, must still find the same lock.
        ScopedVariable variable("XDG_RUNTIME_DIR", runtime);
        first.emplace(DataFolder(), Name);
    }
    ASSERT_EQ(first->State(), SingleInstanceGuard::Result::Acquired);
    ScopedVariable noRuntime("XDG_RUNTIME_DIR", QByteArray());
    ScopedVariable temporaryFolder("TMPDIR", otherTemporary);
    EXPECT_TRUE(SingleInstanceGuard(DataFolder(), Name).AlreadyRunning());
}

TEST_F(SingleInstanceGuardTest, ProgramsStartedByTheHolderDoNotKeepTheName) {
    QProcess child;
    {
        SingleInstanceGuard holder(DataFolder(), Name);
        ASSERT_EQ(holder.State(), SingleInstanceGuard::Result::Acquired);
        // The child is started while the lock is held and outlives the holder; the guard taken
        // afterwards still acquires, so the lock did not pass to the child.
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        ASSERT_TRUE(child.waitForStarted());
    }
    EXPECT_EQ(SingleInstanceGuard(DataFolder(), Name).State(), SingleInstanceGuard::Result::Acquired);
    child.kill();
    child.waitForFinished();
}

// Sets the process's umask while it lives.
class ScopedUmask {
public:
    // umask returns the mask it replaced, which the destructor puts back.
    explicit ScopedUmask(mode_t mask) : previous(umask(mask)) {}
    ~ScopedUmask() { umask(previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous;
};

// The guard comes before the start-up that would make the data folder: it makes it as
// the start-up would, for its user alone, its missing parents with the user's umask.
TEST_F(SingleInstanceGuardTest, MissingDataFolderIsMadePrivateItsParentsWithTheUsersUmask) {
    const QString folder = Path(QStringLiteral("share/NotificationsCorvanelle/"));
    {
        // With umask 027, the missing parent "share" is made with 0777 & ~027 = 0750, while the
        // data folder itself must be 0700 whatever the mask.
        ScopedUmask mask(027);
        EXPECT_EQ(SingleInstanceGuard(folder, Name).State(), SingleInstanceGuard::Result::Acquired);
    }
    for (const auto& [made, mode] : {std::pair{folder, 0700u}, std::pair{Path(QStringLiteral("share")), 0750u}}) {
        struct stat status {};
        ASSERT_EQ(lstat(QFile::encodeName(made).constData(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, mode) << made.toStdString();
    }
    // A folder that cannot be made guards nothing, and says why.
    QFile file(Path(QStringLiteral("fichier")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // "fichier" is a regular file, so making a folder under it fails with ENOTDIR.
    const SingleInstanceGuard unguarded(Path(QStringLiteral("fichier/données")), Name);
    EXPECT_EQ(unguarded.State(), SingleInstanceGuard::Result::Failed);
    EXPECT_EQ(unguarded.Error(), ENOTDIR);
}

// Another process holding an advisory lock on the file until it is destroyed.
class LockHolder {
public:
    explicit LockHolder(const QString& path) {
        process.start(QStringLiteral("flock"),
                      {path, QStringLiteral("-c"), QStringLiteral("echo held; exec sleep 60")});
        // The command prints "held" only once flock has taken the lock, so waiting for output
        // waits for the lock.
        EXPECT_TRUE(process.waitForReadyRead(10000)) << "flock did not take the lock";
    }
    ~LockHolder() {
        process.kill();
        process.waitForFinished();
    }

private:
    QProcess process;
};

// A uid different from the test's own when it runs as root; files are given to it with chown.
constexpr uid_t OtherUser = 65534;

void PlantFile(const QString& path, mode_t mode, uid_t owner) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
    // A group of -1 leaves the group unchanged; giving the file to another owner needs root, which
    // is why those cases are marked needsRoot.
    ASSERT_EQ(chown(QFile::encodeName(path).constData(), owner, static_cast<gid_t>(-1)), 0);
}

// Something else in place of the lock file can be trusted by no one: no start is guarded
// then, and what stands there is neither followed nor changed.
TEST_F(SingleInstanceGuardTest, AnythingButTheUsersOwnRegularFileLeavesTheNameUnguarded) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> plant;
        bool heldByAnotherProcess = false;
        bool needsRoot = false;
    };
    // Builds a planter that makes a regular file with the given mode, owned by the test's user or
    // by OtherUser.
    const auto file = [](mode_t mode, bool other) {
        return [mode, other](const QString& path) { PlantFile(path, mode, other ? OtherUser : geteuid()); };
    };
    const std::vector<Case> cases = {
        {"world-writable file", file(0666, false)},
        {"world-writable file held by another process", file(0666, false), true},
        {"group-writable file", file(0620, false)},
        {"symbolic link", [](const QString& path) { QFile::link(path + QStringLiteral(".target"), path); }},
        {"link to the user's own lock file",
         [](const QString& path) {
             PlantFile(path + QStringLiteral(".target"), 0600, geteuid());
             QFile::link(path + QStringLiteral(".target"), path);
         }},
        {"FIFO", [](const QString& path) { ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"folder", [](const QString& path) { QDir().mkpath(path); }},
        {"another user's file held by another process", file(0644, true), true, true},
        {"another user's private file", file(0600, true), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that need another user's file are reported and skipped when the test does not run
        // as root.
        if (c.needsRoot && geteuid() != 0) {
            std::printf("skipped \"%s\": making another user's file needs root\n", c.name);
            continue;
        }
        QTemporaryDir folder;
        const QString lockFile = SingleInstanceGuard::LockFilePath(folder.path(), Name);
        c.plant(lockFile);
        std::optional<LockHolder> holder;
        if (c.heldByAnotherProcess)
            holder.emplace(lockFile);
        struct stat before {};
        // lstat records the planted entry itself, not what a link points to, so the comparisons
        // below would catch a replaced link.
        ASSERT_EQ(lstat(QFile::encodeName(lockFile).constData(), &before), 0);
        const bool targetExisted = QFile::exists(lockFile + QStringLiteral(".target"));

        EXPECT_EQ(SingleInstanceGuard(folder.path(), Name).State(), SingleInstanceGuard::Result::NotGuarded);
        // A second guard must also get NotGuarded, so the first refusal must have left nothing
        // that the second could accept.
        EXPECT_EQ(SingleInstanceGuard(folder.path(), Name).State(), SingleInstanceGuard::Result::NotGuarded);

        struct stat after {};
        ASSERT_EQ(lstat(QFile::encodeName(lockFile).constData(), &after), 0);
        // The same inode, mode and owner, and the link target neither created nor removed, show
        // the entry was neither replaced, changed nor followed.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(QFile::exists(lockFile + QStringLiteral(".target")), targetExisted);
    }
}

// A lock file that an earlier start left, readable by others but writable by the user alone,
// serves again.
TEST_F(SingleInstanceGuardTest, TheUsersOwnLockFileOfAnEarlierStartServesAgain) {
    QDir().mkpath(DataFolder());
    // A file mode of 0644 owned by the user is accepted, unlike the 0666 and 0620 files in the
    // test above.
    PlantFile(LockFile(), 0644, geteuid());
    SingleInstanceGuard guard(DataFolder(), Name);
    EXPECT_EQ(guard.State(), SingleInstanceGuard::Result::Acquired);
    EXPECT_TRUE(SingleInstanceGuard(DataFolder(), Name).AlreadyRunning());
}

}  // namespace
