// Disk syncs of a poll: the fdatasync and fsync calls that strace counts in a poll driver
// process (strace -f -c -e trace=fdatasync,fsync), for a first poll of 50 feeds of 100 items
// (every item new) and for a steady poll of the same feeds (nothing changed).
//
//   sync_bench [feed count = 50]
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct SyncCounts {
    int fdatasync = 0;
    int fsync = 0;
};

// The "calls" column of strace's summary table.
SyncCounts ReadSummary(const QString& fileName) {
    QFile file(fileName);
    SyncCounts counts;
    if (!file.open(QIODevice::ReadOnly))
        return counts;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5)
            continue;
        if (fields.last() == "fdatasync")
            counts.fdatasync = fields[3].toInt();
        else if (fields.last() == "fsync")
            counts.fsync = fields[3].toInt();
    }
    return counts;
}

SyncCounts TracedPoll(const QString& strace, const QString& dataFolder, const QString& summaryFile) {
    const ChildFigures figures =
        RunChild(QStringList{strace, "-f", "-c", "-e", "trace=fdatasync,fsync", "-o", summaryFile} +
                 PollDriverCommand(dataFolder));
    if (!figures.exited || figures.exitCode != 0)
        std::printf("  the traced poll failed (exit %d, signal %d)\n", figures.exitCode, figures.signal);
    return ReadSummary(summaryFile);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int feedCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) {
        std::printf("sync_bench: strace is not installed (scripts/install-bench-deps)\n");
        return 0;
    }
    SteadyFeedSite site(feedCount, 100);
    QTemporaryDir folder;
    const QString dataFolder = folder.path() + QStringLiteral("/data/");
    PrepareStore(dataFolder, site.Urls());
    std::printf("disk syncs of one poll of %d feeds of 100 items (strace -f -c -e trace=fdatasync,fsync)\n", feedCount);
    for (const char* kind : {"first poll (all new)", "steady poll (no change)"}) {
        site.ClearCounts();
        const SyncCounts counts = TracedPoll(strace, dataFolder, folder.path() + QStringLiteral("/summary"));
        std::printf("  %-24s fdatasync %5d  fsync %5d  per feed %.2f   (documents downloaded: %d)\n", kind,
                    counts.fdatasync, counts.fsync, (counts.fdatasync + counts.fsync) / double(feedCount),
                    site.FullAnswers());
    }
    return 0;
}
