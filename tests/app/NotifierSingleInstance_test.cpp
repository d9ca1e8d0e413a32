#include "NotifierEntry.h"
#include "NotifierProcess.h"
#include "SingleInstanceGuard.h"
#include "XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

const QString WindowClass = QStringLiteral("notifications-corvanelle");

// Starts of one user on one X session whose environments differ: they share the data folder.
class NotifierSingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            session = std::make_unique<XvfbSession>();
        } catch (const std::exception& error) {
            FAIL() << "no X session for the test: " << error.what();
        }
    }

    QString DataFolder() const {
        return session->Folder(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/NotificationsCorvanelle/");
    }

    // The real notifier, with the session's environment changed as given (an empty value: unset).
    std::unique_ptr<QProcess> Start(const std::vector<std::pair<QString, QString>>& changes = {}) const {
        QProcessEnvironment environment = session->Environment();
        for (const auto& [variable, value] : changes) {
            if (value.isEmpty())
                environment.remove(variable);
            else
                environment.insert(variable, value);
        }
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(NotifierProcess::ExecutablePath(), {});
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    // The visible box of that caption, once it shows or the process has ended.
    QString WaitForBox(QProcess& process, const QString& caption) const {
        QStringList boxes;
        XvfbSession::WaitFor([&] {
            boxes = session->Search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                     QLatin1Char('^') + QRegularExpression::escape(caption) + QLatin1Char('$')});
            return !boxes.isEmpty() || process.state() == QProcess::NotRunning;
        });
        return boxes.size() == 1 ? boxes.first() : QString();
    }

    void PressReturnIn(const QString& window) const {
        session->Run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        session->Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    }

    static int ExitCode(QProcess& process) {
        if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }

    static void Stop(QProcess& process) {
        process.kill();
        process.waitForFinished(5000);
    }

    std::unique_ptr<XvfbSession> session;
};

// A start from a terminal without XDG_RUNTIME_DIR, or from another session of the same user,
// would poll into the same data folder and remove the files the first notifier uses.
TEST_F(NotifierSingleInstanceTest, SecondStartOnTheSameDataFolderIsRefusedWhateverItsEnvironment) {
    const QString otherFolder = session->Folder(QStringLiteral("HOME")) + QStringLiteral("/autre");
    ASSERT_TRUE(QDir().mkpath(otherFolder));
    auto first = Start();
    ASSERT_TRUE(XvfbSession::WaitFor([&] {
        return !session->TrayIconWindow(WindowClass).isEmpty() || first->state() == QProcess::NotRunning;
    })) << first->readAllStandardError().toStdString();
    const std::vector<std::pair<const char*, std::vector<std::pair<QString, QString>>>> environments = {
        {"no runtime folder", {{QStringLiteral("XDG_RUNTIME_DIR"), QString()}, {QStringLiteral("TMPDIR"), otherFolder}}},
        {"another runtime folder", {{QStringLiteral("XDG_RUNTIME_DIR"), otherFolder}}},
    };
    for (const auto& [name, changes] : environments) {
        SCOPED_TRACE(name);
        auto second = Start(changes);
        const QString box = WaitForBox(*second, QStringLiteral("Abandon..."));
        EXPECT_FALSE(box.isEmpty()) << second->readAllStandardError().toStdString();
        if (box.isEmpty()) {
            Stop(*second);
            continue;
        }
        PressReturnIn(box);
        EXPECT_EQ(ExitCode(*second), 0);
    }
    EXPECT_EQ(first->state(), QProcess::Running);
    Stop(*first);
}

// Something planted in place of the lock file: the start says so and ends, no poller runs.
TEST_F(NotifierSingleInstanceTest, StartWithoutASafeLockSaysSoAndEndsWithOne) {
    ASSERT_TRUE(QDir().mkpath(DataFolder()));
    const QString lockFile = SingleInstanceGuard::LockFilePath(DataFolder(), QString::fromUtf8(NotifierInstanceName));
    const QString target = session->Folder(QStringLiteral("HOME")) + QStringLiteral("/cible");
    ASSERT_TRUE(QFile::link(target, lockFile));

    auto notifier = Start();
    const QString box = WaitForBox(*notifier, QStringLiteral("Notifications de Corvanelle"));
    ASSERT_FALSE(box.isEmpty()) << notifier->readAllStandardError().toStdString();
    EXPECT_TRUE(session->TrayIconWindow(WindowClass).isEmpty());
    PressReturnIn(box);
    EXPECT_EQ(ExitCode(*notifier), 1);
    EXPECT_EQ(QString::fromLocal8Bit(notifier->readAllStandardError()), NoSafeLockMessage(lockFile) + u'\n');
    // Nothing was started on the data folder, and the link was not followed.
    EXPECT_FALSE(QFile::exists(DataFolder() + QStringLiteral("BDD.adb")));
    EXPECT_FALSE(QFile::exists(target));
}

}  // namespace
