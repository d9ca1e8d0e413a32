// The real notifier on a private X session with a tray: it polls a loopback feed site at
// start and pops up the newest new item, polls a feed added through its settings page at
// once, and after a restart never pops up an item that it handed out before.
#include "FeedSite.h"
#include "NotifierProcess.h"
#include "NotifierStore.h"
#include "TDataModule.h"
#include "XvfbSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QDateTime newest = QDateTime::currentDateTime().addDays(-1);

QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "NotifierPollingSession_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

class PollingSession {
public:
    explicit PollingSession(XvfbSession& session) : session(session) {}

    // A visible top-level window whose name starts with the text (the pop-up names itself
    // after the notification on display).
    bool PopupShows(const QString& title) const {
        return !session
                    .Search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                             QStringLiteral("^") + QRegularExpression::escape(title)})
                    .isEmpty();
    }
    bool WaitForPopup(const QString& title) const {
        return XvfbSession::WaitFor([&] { return PopupShows(title); }, 30000);
    }

    // Opens the tray icon's menu and clicks its entry at the given place (1: "Paramètres",
    // 2: "Quitter l'application"). The menu is the process's visible window of a menu's size.
    void ChooseTrayMenuEntry(int place) const {
        QString icon;
        ASSERT_TRUE(XvfbSession::WaitFor([&] {
            icon = session.TrayIconWindow(QStringLiteral("notifications-corvanelle"));
            return !icon.isEmpty();
        }));
        // The click goes to the icon's window itself: the pop-up, which stays on top at the
        // bottom right, may cover the tray. One that comes before the icon is ready opens
        // nothing: click again then.
        QList<int> menu;
        for (int attempt = 0; attempt < 5 && menu.isEmpty(); ++attempt) {
            Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), icon, QStringLiteral("8"),
                     QStringLiteral("8")});
            Xdotool({QStringLiteral("click"), QStringLiteral("--window"), icon, QStringLiteral("3")});
            XvfbSession::WaitFor([&] { return !(menu = VisibleMenu()).isEmpty(); }, 3000);
        }
        ASSERT_FALSE(menu.isEmpty());
        const int x = menu[0] + menu[2] / 2;
        const int y = menu[1] + menu[3] * (2 * place - 1) / 4;
        Xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("click"),
                 QStringLiteral("1")});
    }

    // Types a feed into the settings page on display and presses "Ajouter": from the page's
    // tab bar, the tab order runs through the autostart box, the name, the address and the button.
    void AddFeedThroughTheSettingsPage(const QString& name, const QString& address) const {
        QStringList windows;
        ASSERT_TRUE(XvfbSession::WaitFor([&] {
            windows = session.Search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                      QStringLiteral("^Notifications de Corvanelle v 6.3")});
            return !windows.isEmpty();
        }));
        // The keys go to the window that has the input focus: wait until it is this one.
        Xdotool({QStringLiteral("windowfocus"), windows.first()});
        ASSERT_TRUE(XvfbSession::WaitFor([&] {
            return session.Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed() ==
                   windows.first();
        }));
        Xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab")});
        Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), name});
        Xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
        Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), address});
        Xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("space")});
    }

private:
    // x, y, width and height of the process's visible window of a menu's size, or empty.
    QList<int> VisibleMenu() const {
        for (const QString& window : session.Search({QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                                                     QStringLiteral("notifications-corvanelle")})) {
            QList<int> geometry = session.Geometry(window);
            if (geometry.size() == 4 && geometry[2] > 60 && geometry[3] > 30 && geometry[3] < 120) {
                return geometry;
            }
        }
        return {};
    }

    void Xdotool(const QStringList& arguments) const {
        int exitCode = 0;
        session.Run(QStringLiteral("xdotool"), arguments, &exitCode);
        EXPECT_EQ(exitCode, 0) << arguments.join(QLatin1Char(' ')).toStdString();
    }

    XvfbSession& session;
};

TEST(NotifierPollingSession, PopsUpNewItemsPollsAnAddedFeedAtOnceAndNeverPopsAnItemTwice) {
    Application();
    XvfbSession session;
    PollingSession driver(session);
    FeedSite site;
    site.SetFeed("gazette", Rss2Document(site.Url("gazette"), SampleItems(QStringLiteral("Gazette"), 1, newest)));
    site.SetFeed("ajout", Rss2Document(site.Url("ajout"), SampleItems(QStringLiteral("Ajout"), 2, newest)));

    // The store holds the built-in feeds and one feed of the user's on the loopback site.
    const QString dataFolder = NotifierDataFolder(session);
    ASSERT_TRUE(MakeNotifierStore(dataFolder, [&](TDataModuleBDD& store) {
        store.AddFeed(FeedType::User, QStringLiteral("Gazette"), site.Url("gazette"));
    }));

    {
        NotifierProcess notifier(session);
        EXPECT_TRUE(driver.WaitForPopup(QStringLiteral("Gazette 1"))) << notifier.Errors().toStdString();

        driver.ChooseTrayMenuEntry(1);
        driver.AddFeedThroughTheSettingsPage(QStringLiteral("Ajout"), site.Url("ajout"));
        EXPECT_TRUE(XvfbSession::WaitFor([&] { return site.Downloads("ajout") == 1; }, 20000));

        driver.ChooseTrayMenuEntry(2);
        EXPECT_EQ(notifier.WaitForExit(20000), 0) << notifier.Errors().toStdString();
    }

    // One new item on the added feed, which is polled after the first one: were "Gazette 1"
    // handed out again, the pop-up would show it first.
    site.SetFeed("ajout",
                 Rss2Document(site.Url("ajout"), SampleItems(QStringLiteral("Ajout"), 3, newest.addSecs(3600))));
    NotifierProcess again(session);
    EXPECT_TRUE(driver.WaitForPopup(QStringLiteral("Ajout 3"))) << again.Errors().toStdString();
    EXPECT_FALSE(driver.PopupShows(QStringLiteral("Gazette 1")));
    EXPECT_EQ(site.Downloads("gazette"), 2);
    driver.ChooseTrayMenuEntry(2);
    EXPECT_EQ(again.WaitForExit(20000), 0) << again.Errors().toStdString();
}

}  // namespace
