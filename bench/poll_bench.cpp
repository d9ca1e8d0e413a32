// Poll of 50 feeds of 100 items each from a loopback server: wall and CPU time of a first
// poll (everything new) and of a steady poll (nothing changed), for one analyser, compared
// with another feed reader (newsboat) reloading the same feeds.
#include "LoopbackServer.h"
#include "OutilAnalyseRSS.h"
#include "TDataModule.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int feedCount = 50;
constexpr int itemCount = 100;

std::string FeedDocument(int feed) {
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
                           "<title>Flux " + std::to_string(feed) + "</title><link>http://example.org/" +
                           std::to_string(feed) + "</link><description>Banc d'essai</description>\n";
    for (int item = 0; item < itemCount; ++item) {
        const std::string id = std::to_string(feed) + "-" + std::to_string(item);
        document += "<item><title>Article " + id + "</title><link>http://example.org/a/" + id +
                    "</link><guid isPermaLink=\"false\">urn:bench:" + id +
                    "</guid><pubDate>Tue, 05 Mar 2024 10:" + std::to_string(10 + item % 50) +
                    ":00 +0000</pubDate><description>&lt;p&gt;&lt;img src=\"http://example.org/i/" + id +
                    ".png\"/&gt;Un r\xC3\xA9sum\xC3\xA9 de l'article " + id +
                    " avec &lt;b&gt;un peu&lt;/b&gt; de balisage et assez de texte pour une ligne.&lt;/p&gt;"
                    "</description></item>\n";
    }
    return document + "</channel></rss>\n";
}

struct Figures {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

double Seconds(const timeval& value) {
    return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
}

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

template <typename Action>
Figures Measure(int who, Action action) {
    const double cpuBefore = CpuSeconds(who);
    const auto start = std::chrono::steady_clock::now();
    action();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    return {wall.count(), CpuSeconds(who) - cpuBefore};
}

// One poll of every feed of type 2, by a fresh analyser as the feed thread makes it.
int Poll(const QString& folder) {
    TAnalyseRSS analyser(folder);
    analyser.ClearNotifications();
    analyser.FeedType = 2;
    analyser.AnalyseFeeds();
    int handedOut = 0;
    for (int index = 0; index < analyser.GetNotificationCount(); ++index)
        handedOut += analyser.GetNotification(index) != nullptr ? 1 : 0;
    return handedOut;
}

void WriteText(const QString& fileName, const QString& text) {
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
}

// Runs newsboat's reload with its files in home; false when it cannot be run.
bool RunNewsboat(const QString& home) {
    const QByteArray urls = (home + "/urls").toLocal8Bit(), cache = (home + "/cache.db").toLocal8Bit(),
                     config = (home + "/config").toLocal8Bit();
    std::vector<std::string> arguments = {"newsboat", "-x", "reload", "-u", urls.toStdString(), "-c",
                                          cache.toStdString(), "-C", config.toStdString()};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = {"HOME=" + home.toStdString(), "XDG_CONFIG_HOME=" + home.toStdString(),
                                          "XDG_DATA_HOME=" + home.toStdString(), "PATH=/usr/bin:/bin",
                                          "no_proxy=127.0.0.1", "TERM=dumb"};
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "newsboat", nullptr, nullptr, argv.data(), environment.data()) != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Print(const char* what, const Figures& figures) {
    std::printf("%-34s wall %8.3f s   cpu %8.3f s\n", what, figures.wallSeconds, figures.cpuSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTemporaryDir dataFolder, newsboatHome;
    const QString folder = dataFolder.path() + "/";
    const QString lastModified = QLocale::c().toString(QDateTime::currentDateTimeUtc().addSecs(-3600),
                                                       QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    std::vector<std::string> documents;
    for (int feed = 0; feed < feedCount; ++feed)
        documents.push_back(FeedDocument(feed));

    std::atomic<int> unchangedAnswers{0};
    LoopbackServer server;
    server.Server().set_payload_max_length(1 << 20);
    const auto serve = [&](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Last-Modified", lastModified.toStdString());
        if (request.get_header_value("If-Modified-Since") == lastModified.toStdString()) {
            response.status = 304;
            ++unchangedAnswers;
            return;
        }
        response.set_content(documents[std::stoul(request.matches[1])], "application/rss+xml");
    };
    server.Server().Get(R"(/feed/(\d+))", serve);
    server.Start();

    QStringList urls;
    {
        TDataModuleBDD store(nullptr, folder + "BDD.adb");
        store.Init();
        for (int feed = 0; feed < feedCount; ++feed) {
            urls << server.Url("/feed/" + std::to_string(feed));
            store.AddFeed(2, QStringLiteral("Flux %1").arg(feed), urls.back());
        }
        store.CloseDatabase();
    }

    std::printf("%d feeds of %d items (%zu bytes each) from 127.0.0.1\n", feedCount, itemCount, documents[0].size());
    int handedOut = 0;
    const Figures first = Measure(RUSAGE_THREAD, [&] { handedOut = Poll(folder); });
    Print("analyser, first poll (all new)", first);
    std::printf("  notifications handed out: %d, requests: %zu\n", handedOut, server.Requests().size());
    server.ClearRequests();
    const Figures steady = Measure(RUSAGE_THREAD, [&] { handedOut = Poll(folder); });
    Print("analyser, steady poll (no change)", steady);
    std::printf("  notifications handed out: %d, requests: %zu\n", handedOut, server.Requests().size());

    server.ClearRequests();
    WriteText(newsboatHome.path() + "/urls", urls.join('\n') + '\n');
    WriteText(newsboatHome.path() + "/config", QStringLiteral("reload-threads 1\n"));
    bool ran = true;
    const Figures newsboatFirst = Measure(RUSAGE_CHILDREN, [&] { ran = RunNewsboat(newsboatHome.path()); });
    if (!ran) {
        std::printf("newsboat could not be run: no comparison\n");
        return 0;
    }
    Print("newsboat, first reload", newsboatFirst);
    std::printf("  requests: %zu\n", server.Requests().size());
    server.ClearRequests();
    const Figures newsboatSteady = Measure(RUSAGE_CHILDREN, [&] { RunNewsboat(newsboatHome.path()); });
    Print("newsboat, steady reload", newsboatSteady);
    std::printf("  requests: %zu, answered 304 Not Modified: %d\n", server.Requests().size(), unchangedAnswers.load());
    std::printf("CPU ratio newsboat / analyser: first %.2f, steady %.2f\n",
                newsboatFirst.cpuSeconds / std::max(first.cpuSeconds, 1e-6),
                newsboatSteady.cpuSeconds / std::max(steady.cpuSeconds, 1e-6));
    return 0;
}
