// One poll in a process of its own, made as the notifier's feed thread makes it: a fresh
// analyser on the store of the data folder polls every feed of one type. The benchmarks
// start it to count a poll as a whole process (CPU, peak memory, disk syncs).
//
//   poll_driver <data folder/> [feed type = 2] [transfer limit in seconds]
#include "HttpClient.h"
#include "OutilAnalyseRSS.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Shortens the limits that end a transfer which no longer progresses or takes too long, so
// that a bench of a server that trickles stays short.
void ShortenTransferLimit(HttpClient& client, int seconds) {
    TransferLimits limits = client.Limits();
    limits.StallTimeoutSeconds = seconds;
    limits.TotalTimeoutMilliseconds = seconds * 1000;
    client.SetLimits(limits);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <data folder/> [feed type] [transfer limit seconds]\n", argv[0]);
        return 2;
    }
    TAnalyseRSS analyser(QString::fromLocal8Bit(argv[1]));
    if (argc > 3)
        ShortenTransferLimit(*analyser.HttpClient, QString::fromLocal8Bit(argv[3]).toInt());
    analyser.ClearNotifications();
    analyser.FeedType = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : FeedType::User;
    analyser.FeedID = -1;
    analyser.AnalyseFeeds();
    int handedOut = 0;
    for (int index = 0; index < analyser.GetNotificationCount(); ++index)
        handedOut += analyser.GetNotification(index) != nullptr ? 1 : 0;
    std::printf("%d feed turns, %d notifications\n", analyser.GetNotificationCount(), handedOut);
    return 0;
}
