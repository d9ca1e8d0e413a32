/*
 * Checks how the main form ends and starts feed polls. Most tests avoid the network: FinishedPoll
 * builds a never-started worker whose analyser already holds records and a last feed id. The test
 * hands that worker straight to the form's end handler, then checks which timer is re-armed, which
 * records reach the pop-up, whether the pop-up is shown and whether the list is refilled. The
 * other tests run real polls against a local feed site: the start polls, a worker whose analyser
 * cannot be made, and the refresh button.
 */
#include "FeedSite.h"
#include "NotifierUnderTest.h"
#include "OutilAnalyseRSS.h"
#include "TFormNotif.h"
#include "TThreadGetFeed.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

// Dated from the real clock, one day back; the newer sample set used by the refresh test adds an
// hour to it.
const QDateTime newest = QDateTime::currentDateTime().addDays(-1);

// The title doubles as the description and as the last segment of the record's address, so callers
// only pass an id and a title.
std::unique_ptr<TInfoNotification> Record(int id, const QString& title) {
    auto record = std::make_unique<TInfoNotification>();
    record->SetID(id);
    record->SetTitle(title);
    record->SetDescription(title);
    record->SetURL(QStringLiteral("https://example.org/") + title);
    return record;
}

// Titles of every record the pop-up currently holds, in the pop-up's own order.
QStringList HeldTitles() {
    QStringList titles;
    for (const auto& record : FormNotif->GetNotifications()) {
        titles << record->GetTitle();
    }
    return titles;
}

// A finished poll as the end handler finds it: the thread is never started, its analyser
// holds the given records (null entries too) and names lastFeedId as the feed handled last.
std::unique_ptr<TThreadGetFeed> FinishedPoll(const QString& dataFolder, int feedType, int lastFeedId,
                                             std::vector<std::unique_ptr<TInfoNotification>> records) {
    auto thread = std::make_unique<TThreadGetFeed>(true, dataFolder, -1, feedType);
    thread->Analyser = std::make_unique<TAnalyseRSS>(dataFolder);
    for (auto& record : records) {
        // Records are moved in, so the vector passed as an argument is left holding nulls.
        thread->Analyser->Notifications.push_back(std::move(record));
    }
    thread->Analyser->FeedID = lastFeedId;
    return thread;
}

// An id of 0 yields a null entry, so a list can mix real records with nulls the end handler has to
// skip. For example, {101, A}, {0, ""}, {102, B} gives A, null, B.
std::vector<std::unique_ptr<TInfoNotification>> Records(std::initializer_list<std::pair<int, const char*>> list) {
    std::vector<std::unique_ptr<TInfoNotification>> records;
    for (const auto& [id, title] : list) {
        records.push_back(id == 0 ? nullptr : Record(id, QString::fromUtf8(title)));
    }
    return records;
}

// With Un serving 3 items and Deux serving 2, each start poll passes its feed's newest item to the
// pop-up in feed order, giving Un 3 then Deux 2. The window is not shown, so the pop-up appears
// with the first one.
TEST(FeedPolling, StartPollHandsTheNewestItemOfEachUserFeedToThePopupInFeedOrder) {
    FeedSite site;
    site.SetFeed("un", Rss2Document(site.Url("un"), SampleItems(QStringLiteral("Un"), 3, newest)));
    site.SetFeed("deux", Rss2Document(site.Url("deux"), SampleItems(QStringLiteral("Deux"), 2, newest)));
    NotifierUnderTest notifier({{QStringLiteral("Un"), site.Url("un")}, {QStringLiteral("Deux"), site.Url("deux")}});
    ASSERT_TRUE(notifier.WaitForStartPolls());

    EXPECT_EQ(HeldTitles(), (QStringList{QStringLiteral("Un 3"), QStringLiteral("Deux 2")}));
    EXPECT_TRUE(FormNotif->isVisible());
    EXPECT_EQ(FormNotif->LabelTitle->text(), QStringLiteral("Un 3"));
}

// For each feed type the end handler re-arms only its own group's timer: BuiltIn re-arms the
// Corvanelle timer, User re-arms the other-feeds timer, and Any re-arms neither. This holds with
// or without an analyser. Both timers are stopped before each call and restarted at the end.
TEST(FeedPolling, EndHandlerSwitchesOnTheTimerOfTheThreadsOwnGroupOnly) {
    NotifierUnderTest notifier;
    ASSERT_TRUE(notifier.WaitForStartPolls());
    TFormMain& form = notifier.Form();
    struct Case {
        int feedType;
        bool corvanelleOn;
        bool autresFluxOn;
    };
    for (const Case& testCase :
         {Case{FeedType::BuiltIn, true, false}, Case{FeedType::User, false, true}, Case{FeedType::Any, false, false}}) {
        for (bool withAnalyser : {true, false}) {
            form.TimerCorvanelle->stop();
            form.TimerAutresFlux->stop();
            auto thread = FinishedPoll(notifier.DataFolder(), testCase.feedType, -1, {});
            if (!withAnalyser) {
                // Dropping the analyser checks that the choice of timer does not depend on it.
                thread->Analyser.reset();
            }
            form.ThreadGetFeedTerminate(thread.get());
            EXPECT_EQ(form.TimerCorvanelle->isActive(), testCase.corvanelleOn) << testCase.feedType;
            EXPECT_EQ(form.TimerAutresFlux->isActive(), testCase.autresFluxOn) << testCase.feedType;
        }
    }
    form.TimerCorvanelle->start();
    form.TimerAutresFlux->start();
}

// Three end-handler calls in a row. Null records are skipped and the others are kept in list
// order. With the window shown, the pop-up stays hidden and its tag is −1. Once the window is
// hidden, the next call shows the pop-up on the oldest held record, 101, not on the just-arrived
// 103. With the pop-up up, 104 only joins the held records, making four.
TEST(FeedPolling, EndHandlerPassesRecordsInListOrderAndShowsThePopupOnlyWhenNothingIsVisible) {
    NotifierUnderTest notifier;
    ASSERT_TRUE(notifier.WaitForStartPolls());
    TFormMain& form = notifier.Form();

    // Main window visible: the records are held, nothing is shown.
    form.show();
    auto first = FinishedPoll(notifier.DataFolder(), FeedType::User, -1, Records({{101, "A"}, {0, ""}, {102, "B"}}));
    form.ThreadGetFeedTerminate(first.get());
    EXPECT_EQ(HeldTitles(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(FormNotif->isVisible());
    EXPECT_EQ(FormNotif->GetTag(), -1);

    // Nothing visible: the oldest record not yet displayed comes up.
    form.hide();
    auto second = FinishedPoll(notifier.DataFolder(), FeedType::User, -1, Records({{103, "C"}}));
    form.ThreadGetFeedTerminate(second.get());
    EXPECT_TRUE(FormNotif->isVisible());
    EXPECT_EQ(FormNotif->GetTag(), 101);

    // Pop-up visible: the record joins it, the one on display stays.
    auto third = FinishedPoll(notifier.DataFolder(), FeedType::User, -1, Records({{104, "D"}}));
    form.ThreadGetFeedTerminate(third.get());
    EXPECT_EQ(HeldTitles().size(), 4);
    EXPECT_EQ(FormNotif->GetTag(), 101);
}

// The end handler refills the list only when the window is visible and the analyser's last feed id
// is the selected feed. A marker row is added first, so a refill shows as Un's three rows
// replacing it; otherwise the marker stays.
TEST(FeedPolling, EndHandlerRefreshesTheListOnlyForTheFeedOnShowWhileTheWindowIsVisible) {
    FeedSite site;
    site.SetFeed("un", Rss2Document(site.Url("un"), SampleItems(QStringLiteral("Un"), 3, newest)));
    site.SetFeed("deux", Rss2Document(site.Url("deux"), SampleItems(QStringLiteral("Deux"), 2, newest)));
    NotifierUnderTest notifier({{QStringLiteral("Un"), site.Url("un")}, {QStringLiteral("Deux"), site.Url("deux")}});
    ASSERT_TRUE(notifier.WaitForStartPolls());
    TFormMain& form = notifier.Form();
    // Combo indexes 2 and 3 hold the two user feeds, Un and Deux.
    const int shownFeed = form.ComboxFeed->itemData(2).toInt();
    const int otherFeed = form.ComboxFeed->itemData(3).toInt();
    form.ComboxFeed->setCurrentIndex(2);

    struct Case {
        const char* name;
        bool windowVisible;
        int lastFeed;
        bool refreshed;
    };
    const Case cases[] = {
        {"feed on show, window visible", true, shownFeed, true},
        {"feed on show, window hidden", false, shownFeed, false},
        {"other feed, window visible", true, otherFeed, false},
        {"no feed, window visible", true, -1, false},
    };
    for (const Case& testCase : cases) {
        form.setVisible(testCase.windowVisible);
        form.AdvSmoothListBoxItem->clear();
        form.AdvSmoothListBoxItem->addItem(QStringLiteral("marque"));
        auto thread = FinishedPoll(notifier.DataFolder(), FeedType::Any, testCase.lastFeed, {});
        form.ThreadGetFeedTerminate(thread.get());
        const bool refreshed = form.AdvSmoothListBoxItem->count() == 3 &&
                               form.AdvSmoothListBoxItem->item(0)->text() == QStringLiteral("\nUn 3");
        EXPECT_EQ(refreshed, testCase.refreshed) << testCase.name;
    }
    form.hide();
}

// The data folder is a path beneath a plain file, so the analyser's store cannot be made. The
// wrapper callback notes whether an analyser exists before running the form's handler, which must
// still re-arm the user-feed timer and hand nothing to the pop-up.
TEST(FeedPolling, RunWhoseAnalyserCannotBeMadeReportsNothingAndRearmsItsTimer) {
    NotifierUnderTest notifier;
    ASSERT_TRUE(notifier.WaitForStartPolls());
    TFormMain& form = notifier.Form();
    // A data folder below a plain file: the analyser's store cannot be made.
    QFile blocker(notifier.DataFolder() + QStringLiteral("fichier"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    form.TimerAutresFlux->stop();
    bool ended = false;
    bool analyserMade = true;
    // The test never deletes this worker; free-on-terminate is set on it instead.
    auto* thread = new TThreadGetFeed(true, blocker.fileName() + QStringLiteral("/"), -1, FeedType::User);
    thread->SetOnTerminate(&form, [&](TThread* sender) {
        analyserMade = static_cast<TThreadGetFeed*>(sender)->Analyser != nullptr;
        form.ThreadGetFeedTerminate(sender);
        ended = true;
    });
    thread->SetFreeOnTerminate(true);
    thread->Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return ended; }));
    EXPECT_FALSE(analyserMade);
    EXPECT_TRUE(form.TimerAutresFlux->isActive());
    EXPECT_EQ(FormNotif->GetCount(), 0);
}

// After a first fill of 3 rows, the feed gains a fourth, newer item. The refresh polls it at once,
// so the list reaches 4 rows headed by Un 4 after a second download. The stopped Corvanelle timer
// stays stopped and the other-feeds timer keeps running.
TEST(FeedPolling, RefreshPollsTheSelectedFeedAtOnceWithoutTouchingTheTimers) {
    FeedSite site;
    site.SetFeed("un", Rss2Document(site.Url("un"), SampleItems(QStringLiteral("Un"), 3, newest)));
    NotifierUnderTest notifier({{QStringLiteral("Un"), site.Url("un")}});
    ASSERT_TRUE(notifier.WaitForStartPolls());
    TFormMain& form = notifier.Form();
    form.show();
    form.ComboxFeed->setCurrentIndex(2);
    form.ComboxFeedChange();
    ASSERT_EQ(form.AdvSmoothListBoxItem->count(), 3);

    site.SetFeed("un", Rss2Document(site.Url("un"), SampleItems(QStringLiteral("Un"), 4, newest.addSecs(3600))));
    form.TimerCorvanelle->stop();
    form.BtRefreshClick();
    EXPECT_TRUE(ProcessEventsUntil([&] { return form.AdvSmoothListBoxItem->count() == 4; }));
    EXPECT_EQ(form.AdvSmoothListBoxItem->item(0)->text(), QStringLiteral("\nUn 4"));
    EXPECT_EQ(site.Downloads("un"), 2);
    EXPECT_FALSE(form.TimerCorvanelle->isActive());
    EXPECT_TRUE(form.TimerAutresFlux->isActive());

    // Nothing selected: nothing is polled. A poll started here would have downloaded by the
    // time no worker runs any more.
    ASSERT_TRUE(ProcessEventsUntil([] { return TThread::RunningCount() == 0; }));
    // Index −1 clears the selection; the download count must stay at 2.
    form.ComboxFeed->setCurrentIndex(-1);
    form.BtRefreshClick();
    ASSERT_TRUE(ProcessEventsUntil([] { return TThread::RunningCount() == 0; }));
    EXPECT_EQ(site.Downloads("un"), 2);
    form.TimerCorvanelle->start();
    form.hide();
}

}  // namespace
