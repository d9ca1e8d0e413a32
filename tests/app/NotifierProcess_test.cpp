#include "NotifierProcess.h"
#include "XvfbSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

const QString WindowClass = QStringLiteral("notifications-corvanelle");

// Each test has its own X display, tray and user folders, so its notifier is alone in its
// session whatever else runs.
class NotifierProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            session = std::make_unique<XvfbSession>();
        } catch (const std::exception& error) {
            FAIL() << "no X session for the test: " << error.what();
        }
    }

    // Starts a notifier and waits for its icon in the tray.
    std::unique_ptr<NotifierProcess> StartInTray(QString* trayIcon) {
        auto notifier = std::make_unique<NotifierProcess>(*session);
        const bool shown = XvfbSession::WaitFor([&] {
            *trayIcon = session->TrayIconWindow(WindowClass);
            return !trayIcon->isEmpty() || !notifier->Running();
        });
        EXPECT_TRUE(shown && !trayIcon->isEmpty()) << notifier->Errors().toStdString();
        return notifier;
    }

    QStringList VisibleWindows() const {
        return session->Search({QStringLiteral("--onlyvisible"), QStringLiteral("--classname"), WindowClass});
    }

    void Xdotool(const QStringList& arguments) const {
        int exitCode = 0;
        session->Run(QStringLiteral("xdotool"), arguments, &exitCode);
        EXPECT_EQ(exitCode, 0) << arguments.join(QLatin1Char(' ')).toStdString();
    }

    std::unique_ptr<XvfbSession> session;
};

TEST_F(NotifierProcessTest, StartsHiddenInTheTrayAndQuitsWithZeroFromTheTrayMenu) {
    QString trayIcon;
    auto notifier = StartInTray(&trayIcon);
    ASSERT_FALSE(trayIcon.isEmpty());
    // Only the tray icon shows that the program runs.
    EXPECT_EQ(VisibleWindows(), QStringList{trayIcon});

    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), trayIcon, QStringLiteral("11"),
             QStringLiteral("11"), QStringLiteral("click"), QStringLiteral("3")});
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return VisibleWindows().size() == 2; })) << "the menu did not open";
    // "Paramètres", then "Quitter l'application".
    Xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_EQ(notifier->WaitForExit(), 0) << notifier->Errors().toStdString();
}

TEST_F(NotifierProcessTest, SecondStartIsRefusedWithAMessageAndEndsWithZero) {
    QString trayIcon;
    auto first = StartInTray(&trayIcon);
    ASSERT_FALSE(trayIcon.isEmpty());

    NotifierProcess second(*session);
    QStringList boxes;
    ASSERT_TRUE(XvfbSession::WaitFor([&] {
        boxes = session->Search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Abandon\\.\\.\\.$")});
        return !boxes.isEmpty() || !second.Running();
    }));
    ASSERT_EQ(boxes.size(), 1) << second.Errors().toStdString();
    // The box waits for its OK: the second start has not ended on its own.
    EXPECT_TRUE(second.Running());
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), boxes.first()});
    Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_EQ(second.WaitForExit(), 0) << second.Errors().toStdString();

    // The first notifier saw nothing: still running, still only its tray icon.
    EXPECT_TRUE(first->Running());
    EXPECT_EQ(session->TrayIconWindow(WindowClass), trayIcon);
    EXPECT_EQ(VisibleWindows(), QStringList{trayIcon});
}

TEST_F(NotifierProcessTest, KilledNotifierDoesNotBlockTheNextStart) {
    QString trayIcon;
    auto first = StartInTray(&trayIcon);
    ASSERT_FALSE(trayIcon.isEmpty());
    kill(static_cast<pid_t>(first->Pid()), SIGKILL);
    first->WaitForExit();
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return session->TrayIconWindow(WindowClass).isEmpty(); }));

    auto next = StartInTray(&trayIcon);
    EXPECT_FALSE(trayIcon.isEmpty());
    EXPECT_TRUE(session->Search({QStringLiteral("--name"), QStringLiteral("^Abandon")}).isEmpty());
    EXPECT_TRUE(next->Running());
}

TEST_F(NotifierProcessTest, EndOfTheSessionEndsTheNotifierAtOnceWithOne) {
    QString trayIcon;
    auto notifier = StartInTray(&trayIcon);
    ASSERT_FALSE(trayIcon.isEmpty());
    kill(static_cast<pid_t>(notifier->Pid()), SIGTERM);
    EXPECT_EQ(notifier->WaitForExit(), 1) << notifier->Errors().toStdString();
}

}  // namespace
