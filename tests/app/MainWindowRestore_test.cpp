// The main window comes back from the tray, the tray menu and the pop-up's settings button
// when it was minimised or covered, under a real window manager: the window is shown by this
// test program on a private X session with openbox and trayer, acted on through the X server
// with xdotool as a person would, and its state read back from the window manager.
#include "EventLoopWait.h"
#include "NotifierUnderTest.h"
#include "TFormMain.h"
#include "TFormNotif.h"
#include "XvfbSession.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QOpenGLContext>
#include <QProcess>
#include <QStyleHints>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

const QString HiddenState = QStringLiteral("_NET_WM_STATE_HIDDEN");

// The X session of the test program: made before the application, which then shows its
// windows there, and ended once every test has run, while the application still lives.
class TestSession : public ::testing::Environment {
public:
    XvfbSession& Get() {
        if (!session) {
            session = std::make_unique<XvfbSession>(
                XvfbSession::Setup{XvfbSession::TrayHost::Started, XvfbSession::WindowManager::Openbox});
            session->PointThisProcessAtIt();
            // The toolkit's per-thread record of the current context is made on first use; made
            // before the application, it outlives it, so that the windows the application
            // deletes at the program's end (the screen's desktop widget) can still ask for it.
            QOpenGLContext::currentContext();
        }
        return *session;
    }
    void TearDown() override { session.reset(); }

private:
    std::unique_ptr<XvfbSession> session;
};

TestSession* const testSession = static_cast<TestSession*>(::testing::AddGlobalTestEnvironment(new TestSession));

XvfbSession& Session() {
    return testSession->Get();
}

QString WindowId(const QWidget* window) {
    return QString::number(window->winId());
}

enum class Trigger { TrayClick, SettingsMenu, PopupSettings };
enum class Before { Minimised, Covered };

struct Case {
    const char* name;
    Trigger trigger;
    Before before;
    // The page to show first, and the one the trigger must show.
    QWidget* TFormMain::*firstPage;
    QWidget* TFormMain::*askedPage;
};

class MainWindowRestoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            Session();
        } catch (const std::exception& error) {
            FAIL() << "no X session with a window manager: " << error.what();
        }
        notifier = std::make_unique<NotifierUnderTest>();
        ASSERT_TRUE(ProcessEventsUntil([this] { return !TrayIcon().isEmpty(); })) << "no tray icon";
    }

    void TearDown() override {
        if (cover) {
            cover->kill();
            cover->waitForFinished();
        }
        notifier.reset();
    }

    TFormMain& Form() { return notifier->Form(); }

    QString TrayIcon() { return Session().TrayIconWindow(QCoreApplication::applicationName()); }

    void Xdotool(const QStringList& arguments) {
        int exitCode = 0;
        Session().Run(QStringLiteral("xdotool"), arguments, &exitCode);
        EXPECT_EQ(exitCode, 0) << arguments.join(u' ').toStdString();
    }

    void ClickAt(const QPoint& point, int button) {
        Xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                 QStringLiteral("click"), QString::number(button)});
    }

    // A click on the icon, never so soon after the last that the two make a double click. The
    // pointer then leaves the icon, as a person's would: a pointer left there brings up the
    // icon's tooltip, which would take the next click.
    void ClickTrayIcon(int button) {
        const int doubleClick = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        if (lastClick.isValid())
            ProcessEventsUntil([&] { return lastClick.elapsed() > doubleClick + 100; });
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), TrayIcon(), QStringLiteral("8"),
                 QStringLiteral("8"), QStringLiteral("click"), QString::number(button)});
        lastClick.start();
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("10")});
    }

    bool InFront(const QString& window) { return Session().IsInFront(window); }

    // What the window manager says of the window, for a failing test.
    std::string Described(const QString& window) {
        return QStringLiteral("window %1: viewable %2, state [%3], active window %4, stacking %5")
            .arg(window)
            .arg(Session().IsViewable(window))
            .arg(Session().WindowState(window).join(u' '), Session().ActiveWindow(),
                 Session().StackingOrder().join(u' '))
            .toStdString();
    }

    // Asks again, as a person would, until the window manager did it: a request may cross the
    // window's own activation, which the toolkit sends once the window is first drawn.
    bool AskUntil(const std::function<void()>& ask, const std::function<bool()>& done) {
        return ProcessEventsUntil([&] {
            ask();
            return ProcessEventsUntil(done, 500);
        });
    }

    // Another program's window over most of the screen, activated as a pager would.
    void Cover() {
        cover = std::make_unique<QProcess>();
        cover->setProcessEnvironment(Session().Environment());
        cover->start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("1200x700+0+0"),
                                                  QStringLiteral("Un autre programme")});
        QString window;
        ASSERT_TRUE(ProcessEventsUntil([&] {
            window = Session()
                         .Search({QStringLiteral("--onlyvisible"), QStringLiteral("--classname"),
                                  QStringLiteral("^xmessage$")})
                         .value(0);
            return !window.isEmpty();
        })) << "the covering window did not show";
        EXPECT_TRUE(AskUntil(
            [&] {
                Xdotool({QStringLiteral("windowactivate"), window});
            },
            [&] { return InFront(window); }))
            << "the covering window did not come to the front: " << Described(window);
    }

    // Minimised by the window manager, and the window knows it.
    void Minimise(const QString& window) {
        EXPECT_TRUE(AskUntil(
            [&] {
                Xdotool({QStringLiteral("windowminimize"), window});
            },
            [&] { return Session().WindowState(window).contains(HiddenState) && Form().isMinimized(); }))
            << "the window was not minimised: " << Described(window);
    }

    void Act(Trigger trigger) {
        switch (trigger) {
            case Trigger::TrayClick:
                ClickTrayIcon(1);
                return;
            case Trigger::SettingsMenu: {
                ClickTrayIcon(3);
                ASSERT_TRUE(ProcessEventsUntil([&] {
                    return Form().PopupMenu->isVisible() && Session().IsViewable(WindowId(Form().PopupMenu));
                })) << "the tray menu did not open";
                const QRect item = Form().PopupMenu->actionGeometry(Form().Param1);
                ClickAt(Form().PopupMenu->mapToGlobal(item.center()), 1);
                return;
            }
            case Trigger::PopupSettings: {
                FormNotif->show();
                ASSERT_TRUE(ProcessEventsUntil([&] { return Session().IsViewable(WindowId(FormNotif)); }))
                    << "the pop-up did not show";
                ClickAt(FormNotif->BtSettings->mapToGlobal(FormNotif->BtSettings->rect().center()), 1);
                return;
            }
        }
    }

    std::unique_ptr<NotifierUnderTest> notifier;
    std::unique_ptr<QProcess> cover;
    QElapsedTimer lastClick;
};

TEST_F(MainWindowRestoreTest, ComesBackInFrontWithTheFocusOnThePageAskedFor) {
    const Case cases[] = {
        {"tray click, minimised", Trigger::TrayClick, Before::Minimised, &TFormMain::TSParam, &TFormMain::TSNotif},
        {"tray click, covered", Trigger::TrayClick, Before::Covered, &TFormMain::TSParam, &TFormMain::TSNotif},
        {"Paramètres, minimised", Trigger::SettingsMenu, Before::Minimised, &TFormMain::TSNotif, &TFormMain::TSParam},
        {"Paramètres, covered", Trigger::SettingsMenu, Before::Covered, &TFormMain::TSNotif, &TFormMain::TSParam},
        // Last: from here on the pop-up holds an item, and a tray click would show it instead.
        {"pop-up's gear, minimised", Trigger::PopupSettings, Before::Minimised, &TFormMain::TSParam,
         &TFormMain::TSNotif},
        {"pop-up's gear, covered", Trigger::PopupSettings, Before::Covered, &TFormMain::TSParam, &TFormMain::TSNotif},
    };
    const QString window = WindowId(&Form());
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.trigger == Trigger::PopupSettings && FormNotif->GetCount() == 0) {
            auto record = std::make_unique<TInfoNotification>();
            record->SetID(1);
            record->SetTitle(QStringLiteral("Registres de Lyon"));
            record->SetDomain(QStringLiteral("cercle.example"));
            FormNotif->AddNotification(std::move(record));
        }
        // Shown on the other page, as a person left it; the window manager gives a new window the focus.
        Form().PageControl->setCurrentWidget(Form().*row.firstPage);
        Form().show();
        ASSERT_TRUE(ProcessEventsUntil([&] { return InFront(window); }))
            << "the window did not show: " << Described(window);

        if (row.before == Before::Minimised)
            Minimise(window);
        else
            Cover();
        ASSERT_FALSE(InFront(window));

        Act(row.trigger);
        EXPECT_TRUE(ProcessEventsUntil([&] { return InFront(window); })) << Described(window);
        EXPECT_FALSE(Form().isMinimized());
        EXPECT_EQ(Form().PageControl->currentWidget(), Form().*row.askedPage);

        if (cover) {
            cover->kill();
            cover->waitForFinished();
            cover.reset();
        }
    }
}

}  // namespace
