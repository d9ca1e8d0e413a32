/*
 * Provides helpers for benchmarks that time a child process and feed it from a local server.
 * RunChild forks and execs a command with extra environment variables, redirected output, an
 * optional address-space limit and an optional timeout. It reports the wall time, CPU time and
 * peak memory taken from wait4. SteadyFeedSite serves generated RSS documents under one fixed
 * Last-Modified and counts each kind of answer. PrepareStore loads its addresses into the store,
 * and the /proc readers watch a running process's memory and CPU ticks.
 */
#include "BenchSupport.h"

#include "TDataModule.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

// Takes the values by copy so they can be sorted. An empty vector gives a default Spread.
Spread SpreadOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // An even count averages the two middle values: {4, 1, 3, 2} sorts to 1 2 3 4, middle is 2,
    // the median is (2 + 3) / 2 = 2.5, min is 1 and max is 4.
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {median, values.front(), values.back()};
}

std::string FormatSpread(const Spread& spread, const char* format) {
    // Each number is cut to 63 characters by snprintf. With "%.1f", the spread above prints as
    // "2.5 (1.0..4.0)".
    char number[3][64];
    std::snprintf(number[0], sizeof number[0], format, spread.median);
    std::snprintf(number[1], sizeof number[1], format, spread.min);
    std::snprintf(number[2], sizeof number[2], format, spread.max);
    return std::string(number[0]) + " (" + number[1] + ".." + number[2] + ")";
}

std::string Repeated(const std::string& unit, long long count) {
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * unit.size());
    for (long long index = 0; index < count; ++index)
        text += unit;
    return text;
}

namespace {

// Converts a timeval to seconds: 1 s and 500000 µs give 1.5.
double Seconds(const timeval& value) {
    return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
}

// argv and envp as the exec family wants them, built before the fork.
struct ExecArguments {
    explicit ExecArguments(const QStringList& texts) {
        for (const QString& text : texts)
            storage.push_back(text.toLocal8Bit().toStdString());
        // The pointers are taken only after storage is complete, because a later push_back could
        // move the strings and leave earlier data() pointers dangling. storage must not change
        // afterwards.
        for (std::string& text : storage)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }
    char* const* Data() { return pointers.data(); }
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};

// Starts from the parent's whole environment and adds or overrides variables.
QStringList ChildEnvironment(const QStringList& added) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : added) {
        // Each variable is split at its first '=', so a value may itself contain '='; for example,
        // A=b=c sets A to b=c.
        const qsizetype equals = variable.indexOf('=');
        environment.insert(variable.left(equals), variable.mid(equals + 1));
    }
    return environment.toStringList();
}

}  // namespace

ChildFigures RunChild(const QStringList& command, const ChildOptions& options) {
    // Both arrays are built before the fork, so the child only makes system calls and allocates
    // nothing.
    ExecArguments argv(command);
    ExecArguments envp(ChildEnvironment(options.environment));
    // Without an output file, the child's stdout and stderr go to /dev/null.
    const QByteArray output = options.outputFile.isEmpty() ? QByteArray("/dev/null") : options.outputFile.toLocal8Bit();
    ChildFigures figures;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // If the file cannot be opened, the child keeps the parent's stdout and stderr.
        const int sink = open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (sink >= 0) {
            dup2(sink, STDOUT_FILENO);
            dup2(sink, STDERR_FILENO);
        }
        if (options.addressSpaceBytes > 0) {
            const rlimit limit{static_cast<rlim_t>(options.addressSpaceBytes),
                               static_cast<rlim_t>(options.addressSpaceBytes)};
            // Setting both the soft and the hard limit keeps the child from raising it.
            // Allocations past the limit fail inside the child.
            setrlimit(RLIMIT_AS, &limit);
        }
        // command's first item is used as the file path with no PATH search, so it must name the
        // executable itself.
        execve(argv.Data()[0], argv.Data(), envp.Data());
        // Reached only when execve fails. _exit ends the child without running the parent's copied
        // atexit handlers or flushing its stdio buffers.
        _exit(127);
    }
    // A failed fork returns the default figures.
    if (child < 0)
        return figures;
    int status = 0;
    rusage usage{};
    // Polled every few milliseconds: the wall time is the figure, not an ordering of events.
    while (wait4(child, &status, WNOHANG, &usage) == 0) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        // The timeout sends SIGKILL once. Polling then goes on until the child is reaped, so the
        // status and usage still come from wait4.
        if (options.timeoutSeconds > 0 && elapsed.count() > options.timeoutSeconds && !figures.timedOut) {
            kill(child, SIGKILL);
            figures.timedOut = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The wall time can run up to one 2 ms poll past the child's actual end.
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    figures.wallSeconds = wall.count();
    figures.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    // wait4's ru_maxrss is the child's peak resident size, in kilobytes on Linux.
    figures.maxResidentKb = usage.ru_maxrss;
    figures.exited = WIFEXITED(status);
    figures.exitCode = figures.exited ? WEXITSTATUS(status) : -1;
    // A child killed on timeout reports signal 9, exited false and exit code -1.
    figures.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return figures;
}

// The driver's path is fixed by the build.
QString PollDriverPath() {
    return QStringLiteral(POLL_DRIVER_PATH);
}

// The arguments are the driver, the data folder and the feed type as a decimal number.
QStringList PollDriverCommand(const QString& dataFolder, int feedType) {
    return {PollDriverPath(), dataFolder, QString::number(feedType)};
}

std::string GeneratedFeedDocument(int feed, int itemCount, int descriptionPadding) {
    // padding lengthens every description by that many 'x' characters, so document size can grow
    // without adding items.
    const std::string padding(static_cast<std::size_t>(descriptionPadding), 'x');
    std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
        "<title>Flux " +
        std::to_string(feed) + "</title><link>http://example.org/" + std::to_string(feed) +
        "</link><description>Banc d'essai</description>\n";
    for (int item = 0; item < itemCount; ++item) {
        const std::string id = std::to_string(feed) + "-" + std::to_string(item);
        // Item ids join the feed and item numbers, so they are unique across feeds. The minute 10
        // + item % 50 always stays within 10..59.
        document += "<item><title>Article " + id + "</title><link>http://example.org/a/" + id +
                    "</link><guid isPermaLink=\"false\">urn:bench:" + id +
                    "</guid><pubDate>Tue, 05 Mar 2024 10:" + std::to_string(10 + item % 50) +
                    ":00 +0000</pubDate><description>&lt;p&gt;&lt;img src=\"http://example.org/i/" + id +
                    ".png\"/&gt;Un r\xC3\xA9sum\xC3\xA9 de l'article " + id +
                    " avec &lt;b&gt;un peu&lt;/b&gt; de balisage et assez de texte pour une ligne." + padding +
                    "&lt;/p&gt;</description></item>\n";
    }
    return document + "</channel></rss>\n";
}

SteadyFeedSite::SteadyFeedSite(int feedCount, int itemCount, int descriptionPadding) {
    for (int feed = 0; feed < feedCount; ++feed)
        documents.push_back(GeneratedFeedDocument(feed, itemCount, descriptionPadding));
    // An hour in the past, formatted in the C locale so the day and month names are the English
    // abbreviations that HTTP dates use.
    lastModified =
        QLocale::c()
            .toString(QDateTime::currentDateTimeUtc().addSecs(-3600), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
            .toStdString();
    server.Server().Get(R"(/feed/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Last-Modified", lastModified);
        // HEAD falls through to set_content, so it gets the same headers as a GET.
        if (request.method == "HEAD") {
            ++heads;
        } else if (request.get_header_value("If-Modified-Since") == lastModified) {
            response.status = 304;
            ++notModified;
            return;
        } else {
            ++fullAnswers;
        }
        // The feed number comes from the path, and at() throws for any number past the last
        // document.
        response.set_content(documents.at(std::stoul(request.matches[1])), "application/rss+xml");
    });
    server.Start();
}

QString SteadyFeedSite::Url(int feed) const {
    return server.Url("/feed/" + std::to_string(feed));
}

QStringList SteadyFeedSite::Urls() const {
    QStringList urls;
    for (std::size_t feed = 0; feed < documents.size(); ++feed)
        urls << Url(static_cast<int>(feed));
    return urls;
}

// Resets the answer counters between measured runs.
void SteadyFeedSite::ClearCounts() {
    heads = 0;
    fullAnswers = 0;
    notModified = 0;
}

void PrepareStore(const QString& dataFolder, const QStringList& urls, int feedType) {
    // dataFolder must end with a separator, since the file name is appended to it directly.
    TDataModuleBDD store(nullptr, dataFolder + QStringLiteral("BDD.adb"));
    store.Init();
    // Every existing feed of any type is removed first, so the store holds exactly the given
    // addresses, named "Flux 1", "Flux 2" and so on in order.
    for (const auto& [id, url] : store.GetFeedURLs(FeedType::Any))
        store.DeleteFeed(id);
    int number = 0;
    for (const QString& url : urls)
        store.AddFeed(feedType, QStringLiteral("Flux %1").arg(++number), url);
    store.CloseDatabase();
}

// For the line "VmRSS:   1234 kB", the text after the label is trimmed to "1234 kB" and its first
// word gives 1234. Returns -1 when the file cannot be read or has no such line.
long ResidentKilobytes(long long pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// For "12 (a b) S …", reading starts two characters after the last ')', at the state field, so a
// name containing spaces or ')' does not shift the fields.
long long ProcessCpuTicks(long long pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command name (which may hold spaces) start after its ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return fields.size() > 13 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// Samples every 50 ms, and any change in the tick count restarts the quiet period. Returns true
// after quietMs without a change. Returns false at the deadline, or once the process is gone,
// because its ticks then read -1 and end the loop.
bool WaitUntilQuiet(long long pid, int quietMs, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    long long ticks = ProcessCpuTicks(pid);
    auto quietSince = Clock::now();
    while (ticks >= 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const long long now = ProcessCpuTicks(pid);
        if (now != ticks) {
            ticks = now;
            quietSince = Clock::now();
        } else if (Clock::now() - quietSince >= std::chrono::milliseconds(quietMs)) {
            return true;
        }
    }
    return false;
}

long IdleResidentKilobytes(long long pid, int settleMs) {
    // Waits up to 60 s for 500 ms of no CPU use, then settleMs more, and reads the resident size
    // even if the process never went quiet.
    WaitUntilQuiet(pid, 500, 60000);
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    return ResidentKilobytes(pid);
}
