#include "SingleInstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Points XDG_RUNTIME_DIR at a fresh folder (or unsets it) while it lives.
class RuntimeFolder {
public:
    explicit RuntimeFolder(bool set) : previous(qgetenv("XDG_RUNTIME_DIR")) {
        if (set)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    ~RuntimeFolder() {
        if (previous.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", previous);
    }
    QString Path() const { return folder.path(); }

private:
    QTemporaryDir folder;
    QByteArray previous;
};

const QString Name = QStringLiteral("Notifications de Corvanelle");

TEST(SingleInstanceGuard, LockFileLivesInTheRuntimeFolder) {
    RuntimeFolder runtime(true);
    EXPECT_EQ(SingleInstanceGuard::LockFilePath(Name), runtime.Path() + QStringLiteral("/Notifications de Corvanelle.lock"));
    EXPECT_EQ(SingleInstanceGuard::LockFilePath(QStringLiteral("../a/b")), runtime.Path() + QStringLiteral("/_a_b.lock"));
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

TEST(SingleInstanceGuard, SymbolicLinkInPlaceOfTheLockFileIsNotFollowed) {
    RuntimeFolder runtime(true);
    const QString target = runtime.Path() + QStringLiteral("/target");
    QFile::link(target, SingleInstanceGuard::LockFilePath(Name));
    SingleInstanceGuard guard(Name);
    EXPECT_EQ(guard.State(), SingleInstanceGuard::Result::NotGuarded);
    EXPECT_FALSE(QFile::exists(target));
}

TEST(SingleInstanceGuard, MissingRuntimeFolderFallsBackToTheTemporaryFolder) {
    RuntimeFolder runtime(true);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.Path() + QStringLiteral("/missing")));
    EXPECT_TRUE(SingleInstanceGuard::LockFilePath(Name).startsWith(QDir::tempPath()));
}

}  // namespace
