#include "LoopbackServer.h"
#include "NotifierProcess.h"
#include "NotifierStore.h"
#include "TDataModule.h"
#include "XvfbSession.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString WindowClass = QStringLiteral("notifications-corvanelle");

const char* const FeedDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel>
  <title>Flux de test</title><link>https://site.example/</link>
  <item>
    <title>Un nouvel article</title>
    <link>https://site.example/article</link>
    <guid>article-1</guid>
    <description>Une description assez longue pour être affichée dans la fenêtre.</description>
    <pubDate>Mon, 14 Dec 2026 08:00:00 +0000</pubDate>
  </item>
</channel></rss>)";

// The whole notifier on a real X display with a tray: a feed that the user added, served
// on 127.0.0.1, brings one new item at start; the pop-up shows it in the bottom right corner
// of the work area without taking the focus; "Quitter l'application" ends the program with 0.
TEST(NotifierEndToEnd, NewItemPopsUpAtTheBottomRightAndTheTrayMenuQuits) {
    std::unique_ptr<XvfbSession> session;
    try {
        session = std::make_unique<XvfbSession>();
    } catch (const std::exception& error) {
        FAIL() << "no X session for the test: " << error.what();
    }
    LoopbackServer server;
    server.Server().Get("/feed", [](const httplib::Request&, httplib::Response& response) {
        const QString now =
            QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
        response.set_header("Last-Modified", now.toStdString());
        response.set_content(FeedDocument, "application/rss+xml");
    });
    server.Start();
    ASSERT_TRUE(MakeNotifierStore(NotifierDataFolder(*session), [&](TDataModuleBDD& store) {
        store.AddFeed(FeedType::User, QStringLiteral("Flux de test"), server.Url("/feed"));
    }));

    NotifierProcess notifier(*session);
    QString trayIcon;
    ASSERT_TRUE(XvfbSession::WaitFor([&] {
        trayIcon = session->TrayIconWindow(WindowClass);
        return !trayIcon.isEmpty();
    })) << notifier.Errors().toStdString();

    QString popup;
    ASSERT_TRUE(XvfbSession::WaitFor(
        [&] {
            const QStringList visible =
                session->Search({QStringLiteral("--onlyvisible"), QStringLiteral("--classname"), WindowClass});
            for (const QString& window : visible)
                if (window != trayIcon)
                    popup = window;
            return !popup.isEmpty();
        },
        20000))
        << "no pop-up; requests: " << server.Requests().size() << "\n"
        << notifier.Errors().toStdString();

    // Flush with the bottom right corner of the work area (the whole screen: no panel
    // reserves space without a window manager).
    const QList<int> geometry = session->Geometry(popup);
    ASSERT_EQ(geometry.size(), 4);
    EXPECT_EQ(geometry[0] + geometry[2], 1280);
    EXPECT_EQ(geometry[1] + geometry[3], 800);
    EXPECT_GE(geometry[2], 300);
    EXPECT_GE(geometry[3], 480);
    const QString focus = session->Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed();
    EXPECT_NE(focus, popup);

    // The pop-up stays on top over the tray: the right click is sent to the icon's window.
    session->Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), trayIcon,
                                             QStringLiteral("8"), QStringLiteral("8")});
    session->Run(QStringLiteral("xdotool"),
                 {QStringLiteral("click"), QStringLiteral("--window"), trayIcon, QStringLiteral("3")});
    ASSERT_TRUE(XvfbSession::WaitFor([&] {
        return session->Search({QStringLiteral("--onlyvisible"), QStringLiteral("--classname"), WindowClass}).size() ==
               3;
    })) << "the menu did not open";
    session->Run(QStringLiteral("xdotool"),
                 {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_EQ(notifier.WaitForExit(), 0) << notifier.Errors().toStdString();
}

}  // namespace
