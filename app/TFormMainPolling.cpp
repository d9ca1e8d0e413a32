// Polls of the feeds: the starters and the end handler of the poll threads.
#include "OutilAnalyseRSS.h"
#include "OutilHttp.h"
#include "TFormMain.h"
#include "TFormNotif.h"
#include "TNotifierApplication.h"
#include "TThreadGetFeed.h"

#include <QComboBox>
#include <QTimer>

namespace {

// Switches the timer of a feed group on again when it leaves scope, so that a failure in
// the end handler cannot stop that group's polls for good.
class TimerRearm {
public:
    explicit TimerRearm(QTimer* timer) : timer(timer) {}
    ~TimerRearm() {
        if (timer) {
            timer->start();
        }
    }
    TimerRearm(const TimerRearm&) = delete;
    TimerRearm& operator=(const TimerRearm&) = delete;

private:
    QTimer* timer;
};

}  // namespace

void TFormMain::TimerCorvanelleTimer() {
    StartFeedGroupPoll(TimerCorvanelle, FeedType::BuiltIn);
}

void TFormMain::TimerAutresFluxTimer() {
    StartFeedGroupPoll(TimerAutresFlux, FeedType::User);
}

void TFormMain::StartFeedGroupPoll(QTimer* timer, int feedType) {
    timer->stop();
    if (!IsInternetAvailable()) {
        return;
    }
    AppDataPath = ComputeAppDataPath();
    StartFeedThread(-1, feedType);
}

void TFormMain::BtRefreshClick() {
    if (ComboxFeed->currentIndex() < 0) {
        return;
    }
    StartFeedThread(ComboxFeed->currentData().toInt(), FeedType::Any);
}

void TFormMain::StartFeedThread(int feedId, int feedType) {
    auto* thread = new TThreadGetFeed(true, AppDataPath, feedId, feedType);
    thread->SetOnTerminate(
        this, [this](TThread* sender) { CallGuarded(this, [this, sender] { ThreadGetFeedTerminate(sender); }); });
    thread->SetFreeOnTerminate(true);
    thread->Start();
}

void TFormMain::ThreadGetFeedTerminate(TThread* sender) {
    auto* thread = dynamic_cast<TThreadGetFeed*>(sender);
    if (thread == nullptr) {
        return;
    }
    TimerRearm rearm(thread->FeedType == FeedType::User      ? TimerAutresFlux
                     : thread->FeedType == FeedType::BuiltIn ? TimerCorvanelle
                                                             : nullptr);
    if (TAnalyseRSS* analyser = thread->Analyser.get()) {
        // In the order in which the feeds were polled; the pop-up owns each record from here.
        // A start-up that stopped before making the pop-up leaves nobody to take them.
        for (std::unique_ptr<TInfoNotification>& record : analyser->TakeNotifications()) {
            if (record && FormNotif) {
                FormNotif->AddNotification(std::move(record));
            }
        }
        if (analyser->FeedID != -1 && ComboxFeed->currentIndex() >= 0 && isVisible() &&
            ComboxFeed->currentData().toInt() == analyser->FeedID) {
            RefreshNotifList(analyser->FeedID);
        }
    }
    if (FormNotif && !isVisible() && !FormNotif->isVisible()) {
        FormNotif->ShowNext();
    }
}
