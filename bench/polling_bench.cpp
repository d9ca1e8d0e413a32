// Figures of the poll cycle as the main thread sees it: with 20 user feeds of 100 items on a
// loopback site, the longest time the main thread's event loop is kept from running during a
// poll cycle (a 1 ms timer measures the gaps between its ticks), and the notifier's CPU use
// while it idles between polls.
#include "FeedSite.h"
#include "NotifierUnderTest.h"
#include "TFormNotif.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int FeedCount = 20;
constexpr int ItemsPerFeed = 100;

std::string FeedName(int number) {
    return "flux" + std::to_string(number);
}

void PublishFeeds(FeedSite& site, const QDateTime& newest) {
    for (int number = 1; number <= FeedCount; ++number) {
        const QString prefix = QStringLiteral("Flux %1 article").arg(number);
        site.SetFeed(FeedName(number),
                     Rss2Document(site.Url(FeedName(number)), SampleItems(prefix, ItemsPerFeed, newest)));
    }
}

// Runs the event loop until done() holds, and returns the longest gap between two ticks of
// a 1 ms timer, in milliseconds, and the cycle's length.
std::pair<double, double> LongestBlock(const std::function<void()>& start, const std::function<bool()>& done) {
    QElapsedTimer cycle;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    cycle.start();
    sinceTick.start();
    probe.start();
    start();
    ProcessEventsUntil(done, 120000);
    probe.stop();
    longest = std::max(longest, sinceTick.nsecsElapsed());
    return {longest / 1e6, cycle.nsecsElapsed() / 1e6};
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    NotifierTestApplication();
    FeedSite site;
    PublishFeeds(site, QDateTime::currentDateTime().addDays(-1));
    NotifierUnderTest::FeedList feeds;
    for (int number = 1; number <= FeedCount; ++number) {
        feeds.emplace_back(QStringLiteral("Flux %1").arg(number), site.Url(FeedName(number)));
    }
    // 1. The start: every item is new and stored, each feed hands one record to the pop-up,
    // which shows itself. The window's making (store included) runs before the probe.
    QElapsedTimer making;
    making.start();
    auto notifier = std::make_unique<NotifierUnderTest>(feeds);
    TFormMain* form = &notifier->Form();
    const double makingTime = making.nsecsElapsed() / 1e6;
    const auto [startBlock, startCycle] = LongestBlock([] {}, [&] { return form->TimerAutresFlux->isActive(); });
    std::printf("window made in %.0f ms; start poll (%d feeds of %d items): cycle %.0f ms, longest block %.1f ms\n",
                makingTime, FeedCount, ItemsPerFeed, startCycle, startBlock);
    notifier->WaitForStartPolls();

    // 2. A timer poll with one new item per feed, the last feed on show in the visible window.
    PublishFeeds(site, QDateTime::currentDateTime());
    form->show();
    form->ComboxFeed->setCurrentIndex(form->ComboxFeed->count() - 1);
    form->ComboxFeedChange();
    // The window's first paint is no part of the poll.
    ProcessEventsUntil([] { return false; }, 500);
    const auto [pollBlock, pollCycle] =
        LongestBlock([&] { form->TimerAutresFluxTimer(); }, [&] { return form->TimerAutresFlux->isActive(); });
    std::printf("timer poll (%d feeds of %d items, 1 new each, list refreshed): cycle %.0f ms, longest block %.1f ms\n",
                FeedCount, ItemsPerFeed, pollCycle, pollBlock);

    // 3. Idle between polls: both windows hidden, the timers counting.
    form->hide();
    FormNotif->hide();
    FormNotif->TimerAuto->stop();
    const double cpuBefore = CpuSeconds();
    QElapsedTimer idle;
    idle.start();
    QEventLoop idleLoop;
    QTimer::singleShot(10000, &idleLoop, &QEventLoop::quit);
    idleLoop.exec();
    const double cpuUsed = CpuSeconds() - cpuBefore;
    std::printf("idle: %.1f ms of CPU over %.1f s (%.3f %%)\n", cpuUsed * 1000, idle.elapsed() / 1000.0,
                100.0 * cpuUsed / (idle.elapsed() / 1000.0));
    return 0;
}
