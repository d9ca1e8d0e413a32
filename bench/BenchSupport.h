#pragma once

// Helpers shared by the benchmarks: figures of several runs, child processes measured by the
// kernel (wait4), generated feeds served from 127.0.0.1, and stores prepared for a poll.
#include "LoopbackServer.h"
#include "NotifierCodes.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <string>
#include <vector>

// Median and spread of a set of runs.
struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};
Spread SpreadOf(std::vector<double> values);
// "median (min..max)" with the given printf format for each number.
std::string FormatSpread(const Spread& spread, const char* format = "%.3f");

// `unit` written `count` times.
std::string Repeated(const std::string& unit, long long count);

// One child process as the kernel counted it.
struct ChildFigures {
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user + system
    long maxResidentKb = 0;
    bool exited = false;  // ended by itself
    int exitCode = -1;
    bool timedOut = false;  // killed by the time-out
    int signal = 0;         // the signal that ended it, when it did not exit
};

struct ChildOptions {
    // Variables added to (or replacing those of) the parent's environment.
    QStringList environment;
    // Killed with SIGKILL past this; 0 = no limit.
    double timeoutSeconds = 0;
    // Address-space limit of the child (RLIMIT_AS) so that a runaway child cannot take the
    // machine's memory; 0 = none.
    long long addressSpaceBytes = 0;
    // Standard output and error go to this file when set, to /dev/null otherwise.
    QString outputFile;
};

// Runs the program with its arguments and waits for its end (or kills it at the time-out).
ChildFigures RunChild(const QStringList& command, const ChildOptions& options = {});

// The poll driver: one poll in a fresh process, as the notifier's feed thread makes it.
QString PollDriverPath();
// Command line of the poll driver for the store of dataFolder and feeds of the type.
QStringList PollDriverCommand(const QString& dataFolder, int feedType = FeedType::User);

// An RSS 2.0 document of a generated feed: itemCount items of about 530 bytes each, plus
// descriptionPadding characters of text in each description.
std::string GeneratedFeedDocument(int feed, int itemCount, int descriptionPadding = 0);

// A loopback site serving generated feeds at "/feed/<n>" with a Last-Modified date an hour
// in the past, answering 304 to a GET whose If-Modified-Since is that date. It counts its
// answers so that a benchmark can show what each side asked for.
class SteadyFeedSite {
public:
    SteadyFeedSite(int feedCount, int itemCount, int descriptionPadding = 0);
    std::size_t DocumentSize(int feed) const { return documents.at(feed).size(); }
    QString Url(int feed) const;
    QStringList Urls() const;
    // Answers since the last ClearCounts.
    int Heads() const { return heads; }
    int FullAnswers() const { return fullAnswers; }
    int NotModifiedAnswers() const { return notModified; }
    int Requests() const { return heads + fullAnswers + notModified; }
    void ClearCounts();

private:
    std::vector<std::string> documents;
    std::string lastModified;
    std::atomic<int> heads{0};
    std::atomic<int> fullAnswers{0};
    std::atomic<int> notModified{0};
    LoopbackServer server;
};

// Creates the store in dataFolder (ending with a separator) holding exactly the given feeds
// (the built-in ones removed, so that nothing leaves the machine), all of feedType.
void PrepareStore(const QString& dataFolder, const QStringList& urls, int feedType = FeedType::User);

// VmRSS of /proc/<pid>/status in kB, or -1.
long ResidentKilobytes(long long pid);
// Total CPU time (user + system) of a running process from /proc/<pid>/stat, in clock ticks.
long long ProcessCpuTicks(long long pid);
// Waits until the process has used no CPU for quietMs (its work, such as the polls made at
// its start, has ended), at most timeoutMs. False at the time-out or when it is gone.
bool WaitUntilQuiet(long long pid, int quietMs, int timeoutMs);
// Resident memory of an idle process: once it has been quiet for half a second (at most
// a minute), after settleMs more, in kB.
long IdleResidentKilobytes(long long pid, int settleMs);
