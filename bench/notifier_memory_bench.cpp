// Resident memory of the idle notifier after its start poll of 0, 20 and 200 feeds of 100
// items and of one feed of 20,000 items (12.7 MB): the real notifier runs on a private X
// session (Xvfb with trayer) with the feeds in its store and served from 127.0.0.1; once every
// feed was downloaded and the process has gone quiet, it settles, then VmRSS is read.
//
//   notifier_memory_bench [runs per case = 3]
#include "BenchSupport.h"
#include "NotifierProcess.h"
#include "XvfbSession.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int settleMs = 3000;

struct Case {
    const char* name;
    int feedCount;
    int itemCount;
    int descriptionPadding;
};

// One start of the notifier on its own session and store; resident MB once idle, or -1 when
// the poll did not download every feed.
double IdleResidentAfterPoll(const SteadyFeedSite& site, int feedCount) {
    XvfbSession session;
    const QString dataFolder =
        session.Folder(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/NotificationsCorvanelle/");
    QDir().mkpath(dataFolder);
    PrepareStore(dataFolder, feedCount > 0 ? site.Urls() : QStringList());
    NotifierProcess notifier(session);
    if (!XvfbSession::WaitFor([&] { return site.FullAnswers() >= feedCount; }, 300000))
        return -1;
    return IdleResidentKilobytes(notifier.Pid(), settleMs) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const Case cases[] = {
        {"0 feeds", 0, 100, 0},
        {"20 feeds x 100 items", 20, 100, 0},
        {"200 feeds x 100 items", 200, 100, 0},
        {"1 feed x 20,000 items", 1, 20000, 245},
    };
    std::printf(
        "idle notifier resident memory after its start poll, %d ms after it went quiet (MB, median "
        "(min..max) of %d runs)\n",
        settleMs, runs);
    for (const Case& one : cases) {
        SteadyFeedSite site(std::max(one.feedCount, 1), one.itemCount, one.descriptionPadding);
        std::vector<double> residents;
        for (int run = 0; run < runs; ++run) {
            site.ClearCounts();
            residents.push_back(IdleResidentAfterPoll(site, one.feedCount));
        }
        std::printf("  %-24s (each document %6.2f MB): %s\n", one.name,
                    one.feedCount > 0 ? site.DocumentSize(0) / 1e6 : 0.0,
                    FormatSpread(SpreadOf(residents), "%.1f").c_str());
    }
    return 0;
}
