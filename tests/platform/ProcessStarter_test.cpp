/*
 * Tests StartDetachedProcess. Arguments must reach the program without shell interpretation. A
 * program path that is a bare name or relative is refused before the replaceable starter is
 * called, and a missing program gives false.
 */
#include "ProcessStarter.h"

#include "ReplaceableHook.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace {

TEST(ProcessStarter, ArgumentsReachTheProgramUnchanged) {
    QTemporaryDir folder;
    // Characters a shell would act on arrive as one plain file name.
    const QString target = folder.path() + "/a b;touch \"$HOME\"`x` & c";
    const QString touch = QStandardPaths::findExecutable("touch");
    ASSERT_FALSE(touch.isEmpty());
    ASSERT_TRUE(StartDetachedProcess(touch, {target}));
    QDeadlineTimer deadline(20000);
    // The process is detached, so the test polls every 10 ms for up to 20 seconds for the file to
    // appear.
    while (!QFileInfo::exists(target) && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(QFileInfo::exists(target));
    // A shell splitting at the space would have created a file named "a".
    EXPECT_FALSE(QFileInfo::exists(folder.path() + "/a"));
}

TEST(ProcessStarter, ProgramWithoutFolderIsRefused) {
    int calls = 0;
    const ScopedReplacement starter(SetProcessStarter, [&calls](const QString&, const QStringList&) {
        ++calls;
        return true;
    });
    // Both the bare name and the relative path are refused, so only the absolute path reaches the
    // replaced starter and calls ends at 1.
    EXPECT_FALSE(StartDetachedProcess("majoreur", {}));
    EXPECT_FALSE(StartDetachedProcess("./majoreur", {}));
    EXPECT_TRUE(StartDetachedProcess("/opt/corvanelle/majoreur", {"x"}));
    EXPECT_EQ(calls, 1);
}

TEST(ProcessStarter, MissingProgramGivesFalse) {
    QTemporaryDir folder;
    EXPECT_FALSE(StartDetachedProcess(folder.path() + "/absent", {}));
}

}  // namespace
