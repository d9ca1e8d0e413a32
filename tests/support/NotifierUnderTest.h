#pragma once

#include "MainWindowStartPolls.h"
#include "NotifierTestApplication.h"
#include "RefusingAddresses.h"
#include "TDataModule.h"
#include "TFormMain.h"
#include "TemporaryXdgHome.h"

#include <QDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The notifier's main window on fresh user folders, for the tests of its handlers (widget
// tests only: it includes the window's header). The store file may be made, with feeds of the
// user's, before the window starts; the window is deleted only once the polls that its
// start-up began, and every other worker, have ended, so that none outlives the temporary folders.
class NotifierUnderTest {
public:
    using FeedList = std::vector<std::pair<QString, QString>>;  // name, address
    using Preparation = std::function<void(const NotifierUnderTest&)>;

    // userFeeds go into the store before the start; beforeStart may then add files of its own.
    explicit NotifierUnderTest(const FeedList& userFeeds = {}, const Preparation& beforeStart = {}) {
        if (!userFeeds.empty()) {
            AddFeeds(FeedType::User, userFeeds);
        }
        if (beforeStart) {
            beforeStart(*this);
        }
        form = std::make_unique<TFormMain>(nullptr, RefusingUpdateSource());
        FormMain = form.get();
    }

    ~NotifierUnderTest() {
        WaitForStartPolls();
        ProcessEventsUntil([] { return TThread::RunningCount() == 0; });
        form.reset();
        FormMain = nullptr;
    }

    NotifierUnderTest(const NotifierUnderTest&) = delete;
    NotifierUnderTest& operator=(const NotifierUnderTest&) = delete;

    TFormMain& Form() { return *form; }

    // Adds feeds of the type to the store file, made with its built-in feeds when missing.
    void AddFeeds(int type, const FeedList& feeds) const {
        QDir().mkpath(DataFolder());
        TDataModuleBDD store(nullptr, DataFolder() + QStringLiteral("BDD.adb"));
        store.Init();
        for (const auto& [name, url] : feeds) {
            store.AddFeed(type, name, url);
        }
        store.CloseDatabase();
    }
    QString DataFolder() const { return xdg.Path() + QStringLiteral("/data/NotificationsCorvanelle/"); }
    QString AutostartEntry() const {
        return xdg.Path() + QStringLiteral("/config/autostart/Notifications de Corvanelle.desktop");
    }

    // The polls of both feed groups and the update check that the start began have ended.
    bool WaitForStartPolls() { return ::WaitForStartPolls(*form); }

private:
    // The application first: it points the user folders at its own place once, and the
    // temporary folders below must win over that.
    bool applicationMade = (NotifierTestApplication(), true);
    TemporaryXdgHome xdg;
    std::unique_ptr<TFormMain> form;
};
