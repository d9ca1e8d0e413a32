// CPU of a poll of generated feeds (100 items each) served from 127.0.0.1, ours against
// another feed reader (newsboat) on the same feeds, both counted as whole processes by the
// kernel (user + system time of wait4):
//   first poll:  ours on an empty store, newsboat on an empty cache (everything new);
//   steady poll: ours polling again, newsboat's third reload (from its second reload on it
//                sends If-Modified-Since, and the site answers 304 Not Modified);
//   settled poll: ours polling a third time, when the items of the unchanged feeds are
//                already flagged, against the same third reload of newsboat.
// The two programs alternate, pair after pair, each pair on fresh files; medians and
// spreads (min..max) are printed, with the cost of an empty run of each so that the poll
// alone can be compared too.
//
//   poll_bench [feed count ...] [--pairs N]      (default: 50 1000, 7 pairs)
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr int itemCount = 100;

void WriteText(const QString& fileName, const QString& text) {
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
}

// Our side: a fresh driver process per poll, on a store made for the pair.
class OurPoller {
public:
    explicit OurPoller(const QStringList& urls) { PrepareStore(Folder(), urls); }
    ChildFigures Poll() const { return RunChild(PollDriverCommand(Folder())); }

private:
    QString Folder() const { return folder.path() + QStringLiteral("/"); }
    QTemporaryDir folder;
};

// newsboat's reload, with its files in a home of its own for the pair.
class NewsboatPoller {
public:
    explicit NewsboatPoller(const QStringList& urls) {
        WriteText(home.path() + "/urls", urls.isEmpty() ? QString() : urls.join('\n') + '\n');
        WriteText(home.path() + "/config", QStringLiteral("reload-threads 1\n"));
    }
    static QString Program() { return QStandardPaths::findExecutable(QStringLiteral("newsboat")); }
    ChildFigures Poll() const {
        ChildOptions options;
        options.environment = {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path(), "XDG_DATA_HOME=" + home.path(),
                               QStringLiteral("no_proxy=127.0.0.1"), QStringLiteral("TERM=dumb")};
        return RunChild({Program(), "-x", "reload", "-u", home.path() + "/urls", "-c", home.path() + "/cache.db", "-C",
                         home.path() + "/config"},
                        options);
    }

private:
    QTemporaryDir home;
};

// CPU seconds of every measured run, by name ("ours first", ...).
using Runs = std::map<std::string, std::vector<double>>;

// What the site answered to one measured run, checked against what the run should ask.
void Check(const char* what, const SteadyFeedSite& site, const ChildFigures& figures, int heads, int full,
           int notModified, int& mismatches) {
    if (!figures.exited || figures.exitCode != 0 || site.Heads() != heads || site.FullAnswers() != full ||
        site.NotModifiedAnswers() != notModified) {
        ++mismatches;
        std::printf("  unexpected: %s exit %d, HEAD %d, 200 %d, 304 %d (expected HEAD %d, 200 %d, 304 %d)\n", what,
                    figures.exitCode, site.Heads(), site.FullAnswers(), site.NotModifiedAnswers(), heads, full,
                    notModified);
    }
}

void MeasureOurs(SteadyFeedSite& site, int feedCount, Runs& runs, int& mismatches) {
    OurPoller ours(site.Urls());
    site.ClearCounts();
    const ChildFigures first = ours.Poll();
    // A first poll asks HEAD then GET of each feed; a steady one HEAD alone.
    Check("ours first", site, first, feedCount, feedCount, 0, mismatches);
    site.ClearCounts();
    const ChildFigures steady = ours.Poll();
    Check("ours steady", site, steady, feedCount, 0, 0, mismatches);
    site.ClearCounts();
    const ChildFigures settled = ours.Poll();
    Check("ours settled", site, settled, feedCount, 0, 0, mismatches);
    runs["ours first"].push_back(first.cpuSeconds);
    runs["ours steady"].push_back(steady.cpuSeconds);
    runs["ours settled"].push_back(settled.cpuSeconds);
}

void MeasureNewsboat(SteadyFeedSite& site, int feedCount, Runs& runs, int& mismatches) {
    NewsboatPoller newsboat(site.Urls());
    site.ClearCounts();
    const ChildFigures first = newsboat.Poll();
    Check("newsboat first", site, first, 0, feedCount, 0, mismatches);
    site.ClearCounts();
    newsboat.Poll();  // the second reload learns Last-Modified and still downloads everything
    site.ClearCounts();
    const ChildFigures third = newsboat.Poll();
    Check("newsboat third", site, third, 0, 0, feedCount, mismatches);
    runs["newsboat first"].push_back(first.cpuSeconds);
    runs["newsboat steady"].push_back(third.cpuSeconds);
}

void MeasureEmptyRuns(Runs& runs) {
    runs["ours empty"].push_back(OurPoller({}).Poll().cpuSeconds);
    runs["newsboat empty"].push_back(NewsboatPoller({}).Poll().cpuSeconds);
}

double Ratio(double ours, double theirs) {
    return theirs > 0 ? ours / theirs : 0;
}

void MeasureFeeds(int feedCount, int pairs) {
    SteadyFeedSite site(feedCount, itemCount);
    std::printf("\n%d feeds of %d items from 127.0.0.1, %d alternated pairs (CPU user+sys of whole processes, s)\n",
                feedCount, itemCount, pairs);
    Runs runs;
    int mismatches = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        if (pair % 2 == 0) {
            MeasureOurs(site, feedCount, runs, mismatches);
            MeasureNewsboat(site, feedCount, runs, mismatches);
        } else {
            MeasureNewsboat(site, feedCount, runs, mismatches);
            MeasureOurs(site, feedCount, runs, mismatches);
        }
        MeasureEmptyRuns(runs);
    }
    std::map<std::string, Spread> spreads;
    for (const auto& [name, values] : runs) {
        spreads[name] = SpreadOf(values);
        std::printf("  %-16s median (min..max): %s\n", name.c_str(), FormatSpread(spreads[name]).c_str());
    }
    std::printf("  site's answers checked in every run: %s\n",
                mismatches == 0 ? "ours HEAD+GET then HEAD only (twice); newsboat 200 then all 304 on its third reload"
                                : "MISMATCHES above");
    for (const auto& [kind, theirsKind] : {std::pair{"first", "first"}, {"steady", "steady"}, {"settled", "steady"}}) {
        const double ours = spreads[std::string("ours ") + kind].median;
        const double theirs = spreads[std::string("newsboat ") + theirsKind].median;
        std::printf("  %-7s ours/newsboat: whole processes %.3f, poll alone (minus empty run) %.3f\n", kind,
                    Ratio(ours, theirs),
                    Ratio(ours - spreads["ours empty"].median, theirs - spreads["newsboat empty"].median));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::vector<int> feedCounts;
    int pairs = 7;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--pairs") == 0 && index + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++index]));
        else
            feedCounts.push_back(std::max(1, std::atoi(argv[index])));
    }
    if (feedCounts.empty())
        feedCounts = {50, 1000};
    if (NewsboatPoller::Program().isEmpty()) {
        std::printf("poll_bench: newsboat is not installed (scripts/install-bench-deps): no comparison\n");
        return 0;
    }
    for (int feedCount : feedCounts)
        MeasureFeeds(feedCount, pairs);
    return 0;
}
