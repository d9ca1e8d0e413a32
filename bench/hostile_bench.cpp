// One poll of a hostile document or server, each in a poll driver process of its own: its
// wall time, CPU and peak resident memory (ru_maxrss), how it ended, and what the store holds
// afterwards. Each poll is bounded from outside by a kill time-out and an address-space
// limit, so that the benchmark itself stays bounded whatever the poll does.
//
//   hostile_bench [case name ...]      (default: every case)
// HOSTILE_BENCH_LOGS=1 prints what each driver wrote.
#include "BenchSupport.h"
#include "HostileAnswers.h"
#include "TDataModule.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zlib.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

constexpr long long addressSpaceLimit = 4LL << 30;
constexpr const char* rssType = "application/rss+xml";
// The transfer limit given to the driver, in seconds, for the cases of slow servers.
constexpr int shortTransferLimit = 5;

std::string Rss(const std::string& itemsText, const std::string& doctype = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype +
           "<rss version=\"2.0\"><channel><title>Hostile</title><link>http://example.org/</link>\n" + itemsText +
           "</channel></rss>\n";
}

std::string Item(const std::string& id, const std::string& description) {
    return "<item><title>Article " + id + "</title><link>http://example.org/a/" + id + "</link><guid>urn:h:" + id +
           "</guid><description>" + description + "</description></item>\n";
}

std::string GoodDocument() {
    std::string items;
    for (int index = 0; index < 10; ++index)
        items += Item(std::to_string(index), "Un article ordinaire " + std::to_string(index) + ".");
    return Rss(items);
}

// A 50,000-character internal entity referenced `references` times in one description.
std::string EntityAmplification(int references) {
    const std::string doctype = "<!DOCTYPE rss [<!ENTITY e \"" + std::string(50000, 'a') + "\">]>\n";
    std::string description;
    description.reserve(static_cast<std::size_t>(references) * 3);
    for (int index = 0; index < references; ++index)
        description += "&e;";
    return Rss(Item("x", description), doctype);
}

// A document of about `size` bytes whose one description repeats `unit`; the doctype, when
// given, declares what the unit refers to.
std::string RepeatedDescription(const std::string& unit, long long size, const std::string& doctype = {}) {
    const std::string frame = Rss(Item("x", ""), doctype);
    const long long count =
        std::max<long long>(0, size - static_cast<long long>(frame.size())) / static_cast<long long>(unit.size());
    return Rss(Item("x", Repeated(unit, count)), doctype);
}

// A gzip stream of `size` zero bytes.
std::string GzipOfZeros(long long size) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> out(1 << 16);
    std::string result;
    for (long long done = 0; done < size;) {
        const long long chunk = std::min<long long>(static_cast<long long>(zeros.size()), size - done);
        done += chunk;
        stream.next_in = zeros.data();
        stream.avail_in = static_cast<uInt>(chunk);
        const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            result.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return result;
}

// The feeds of one case: a hostile one, and when asked a good one polled after it.
struct Setup {
    std::function<void(LoopbackServer& plain, LoopbackServer& secure)> serve;
    bool secureFeed = false;     // the hostile feed's address is on the HTTPS server
    bool goodFeedAfter = false;  // a good feed follows in the same run
    bool pollGoodFirst = false;  // the hostile feed was polled once while it was good
    bool shortLimit = false;     // the driver runs with the transfer limit shortened
    double timeoutSeconds = 60;
};

struct Case {
    std::string name;
    std::string description;
    Setup setup;
};

// The poll driver command, run with the self-signed certificate of the HTTPS server as the
// only trusted authority: in a private mount namespace, the system bundle is replaced by it.
QStringList TrustingCommand(const QStringList& command, const QString& certificate) {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        return command;
    return QStringList{unshare,
                       "-rm",
                       "/bin/sh",
                       "-c",
                       "mount --bind \"$0\" /etc/ssl/certs/ca-certificates.crt && exec \"$@\"",
                       certificate} +
           command;
}

int StoredItems(const QString& dataFolder, const QString& url) {
    TDataModuleBDD store(nullptr, dataFolder + QStringLiteral("BDD.adb"));
    store.Init();
    const int feedId = store.FindFeedByURL(url);
    const int count = feedId < 0 ? -1 : static_cast<int>(store.GetFeedNotifications(feedId, -1).size());
    store.CloseDatabase();
    return count;
}

const char* Ending(const ChildFigures& figures) {
    if (figures.timedOut)
        return "killed at time-out";
    if (!figures.exited)
        return figures.signal == SIGABRT ? "aborted" : "killed by a signal";
    return figures.exitCode == 0 ? "ended" : "failed";
}

void RunCase(const Case& one) {
    LoopbackServer plain;
    LoopbackServer secure(LoopbackServer::Transport::SelfSignedTls);
    std::atomic<bool> hostile{!one.setup.pollGoodFirst};
    plain.Server().Get("/good", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(GoodDocument(), rssType);
    });
    plain.Server().Get("/switchable", [&hostile](const httplib::Request&, httplib::Response& response) {
        if (!hostile) {
            response.set_content(GoodDocument(), rssType);
            return;
        }
        response.status = 404;
        response.set_content("<?xml version=\"1.0\"?><Error><Code>NoSuchKey</Code></Error>", "application/xml");
    });
    // A date to come, so that every poll's change test downloads the document again.
    const std::string tomorrow =
        QLocale::c()
            .toString(QDateTime::currentDateTimeUtc().addDays(1), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
            .toStdString();
    plain.Server().set_post_routing_handler([tomorrow](const httplib::Request&, httplib::Response& response) {
        response.set_header("Last-Modified", tomorrow);
    });
    one.setup.serve(plain, secure);
    plain.Start();
    secure.Start();

    QTemporaryDir folder;
    const QString dataFolder = folder.path() + QStringLiteral("/");
    const QString hostileUrl = one.setup.pollGoodFirst ? plain.Url("/switchable")
                               : one.setup.secureFeed  ? secure.Url("/hostile")
                                                       : plain.Url("/hostile");
    QStringList urls{hostileUrl};
    if (one.setup.goodFeedAfter)
        urls << plain.Url("/good");
    PrepareStore(dataFolder, urls);

    QStringList command = PollDriverCommand(dataFolder);
    if (one.setup.shortLimit)
        command << QString::number(shortTransferLimit);
    if (one.setup.secureFeed)
        command = TrustingCommand(command, secure.CertificateFile());
    if (one.setup.pollGoodFirst) {
        RunChild(command, {{}, 60, addressSpaceLimit, folder.path() + QStringLiteral("/first.log")});
        std::printf("  (after a good poll first: %d items stored)\n", StoredItems(dataFolder, hostileUrl));
        hostile = true;
    }
    plain.ClearRequests();
    ChildOptions options;
    options.timeoutSeconds = one.setup.timeoutSeconds;
    options.addressSpaceBytes = addressSpaceLimit;
    options.outputFile = folder.path() + QStringLiteral("/driver.log");
    const ChildFigures figures = RunChild(command, options);
    int goodDownloads = 0;
    for (const std::string& request : plain.Requests())
        goodDownloads += request.rfind("GET /good", 0) == 0 ? 1 : 0;
    std::printf("%-22s wall %7.2f s  cpu %7.2f s  peak RSS %8.1f MB  %-18s items stored %d", one.name.c_str(),
                figures.wallSeconds, figures.cpuSeconds, figures.maxResidentKb / 1024.0, Ending(figures),
                StoredItems(dataFolder, hostileUrl));
    if (one.setup.goodFeedAfter)
        std::printf("  good feed after it downloaded: %s", goodDownloads > 0 ? "yes" : "no");
    std::printf("\n  %s\n", one.description.c_str());
    if (qEnvironmentVariableIsSet("HOSTILE_BENCH_LOGS")) {
        QFile log(options.outputFile);
        log.open(QIODevice::ReadOnly);
        std::printf("%s\n", log.readAll().constData());
        QFile first(folder.path() + QStringLiteral("/first.log"));
        if (first.open(QIODevice::ReadOnly))
            std::printf("%s\n", first.readAll().constData());
    }
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const auto& [name, references] :
         {std::pair{"entities-62k", 4000}, {"entities-110k", 20000}, {"entities-230k", 60000}}) {
        const auto document = std::make_shared<std::string>(EntityAmplification(references));
        cases.push_back({name,
                         std::to_string(document->size() / 1000) + " KB document, a 50,000-character entity used " +
                             std::to_string(references) + " times",
                         {[document](LoopbackServer& plain, LoopbackServer&) {
                              plain.Server().Get("/hostile", [document](const httplib::Request&, httplib::Response& r) {
                                  r.set_content(*document, rssType);
                              });
                          },
                          false, false, false, false, 90}});
    }
    // The documents whose reading cost grew with the square of their size, at sizes up to just
    // under the transfer limit of 32 MiB, each followed by a good feed in the same run. Each is
    // made only when its case runs, so that the poll driver, forked from this process, does not
    // start with every document resident.
    const std::string smallEntity = "<!DOCTYPE rss [<!ENTITY a \"0123456789\">]>\n";
    const auto served = [](const std::function<std::string()>& make) {
        return [make](LoopbackServer& plain, LoopbackServer&) {
            const auto document = std::make_shared<std::string>(make());
            plain.Server().Get("/hostile", [document](const httplib::Request&, httplib::Response& response) {
                response.set_content(*document, rssType);
            });
        };
    };
    for (const auto& [label, bindingSize] :
         {std::pair{"0.5MB", 500'000LL}, {"1MB", 1'000'000LL}, {"2MB", 2'000'000LL}, {"32MiB", (32LL << 20) - 4096}}) {
        const long long size = bindingSize;  // a structured binding cannot be captured everywhere
        cases.push_back(
            {std::string("nbsp-") + label,
             label + std::string(" document, a description of \"nbsp;\" repeated, a good feed after it"),
             {served([size] { return RepeatedDescription("nbsp;", size); }), false, true, false, false, 600}});
        cases.push_back({std::string("small-entity-") + label,
                         label + std::string(" document, a 10-character entity referenced over and over, a good "
                                             "feed after it"),
                         {served([size, smallEntity] { return RepeatedDescription("&a;", size, smallEntity); }), false,
                          true, false, false, 600}});
    }
    // Every reference that the count allows merged into one text of nearly 32 MiB: refused, as
    // each reference weighs the text it joins (parse_bounds_bench measures the documents within
    // that bound).
    cases.push_back(
        {"long-text-entities-32MiB",
         "32 MiB document, one text followed by 2000 references to a 10-character entity, a good feed after it",
         {served([smallEntity] {
              return Rss(Item("x", std::string((32 << 20) - 8192, 'x') + Repeated("&a;", 2000)), smallEntity);
          }),
          false, true, false, false, 600}});
    cases.push_back({"endless-body",
                     "a body that never ends (64 KB chunks as fast as taken)",
                     {[](LoopbackServer& plain, LoopbackServer&) {
                          plain.Server().Get("/hostile", [](const httplib::Request&, httplib::Response& response) {
                              AnswerAtLength(response, std::string(1 << 16, ' '), LLONG_MAX, rssType);
                          });
                      },
                      false, false, false, false, 30}});
    const auto bomb = std::make_shared<std::string>(GzipOfZeros(2LL << 30));
    cases.push_back({"gzip-bomb",
                     std::to_string(bomb->size() / 1000) + " KB gzip body of 2 GiB of zeros",
                     {[bomb](LoopbackServer& plain, LoopbackServer&) {
                          plain.Server().Get("/hostile", [bomb](const httplib::Request&, httplib::Response& response) {
                              response.set_header("Content-Encoding", "gzip");
                              response.set_content(*bomb, "application/octet-stream");
                          });
                      },
                      false, false, false, false, 60}});
    cases.push_back({"trickle-2-bytes/s",
                     "2 bytes a second, driver's transfer limit shortened to " + std::to_string(shortTransferLimit) +
                         " s, a good feed after it",
                     {[](LoopbackServer& plain, LoopbackServer&) {
                          plain.Server().Get("/hostile",
                                             [&plain](const httplib::Request&, httplib::Response& response) {
                                                 // A megabyte at 2 bytes a second: far longer than any transfer limit.
                                                 AnswerTrickling(plain, response, std::string(1 << 20, ' '));
                                             });
                      },
                      false, true, false, true, 30}});
    cases.push_back({"https-to-http",
                     "an HTTPS feed redirecting to the same document over plain HTTP",
                     {[](LoopbackServer& plain, LoopbackServer& secure) {
                          secure.Server().Get("/hostile",
                                              [&plain](const httplib::Request&, httplib::Response& response) {
                                                  response.set_redirect(plain.Url("/good").toStdString());
                                              });
                      },
                      true, false, false, false, 30}});
    cases.push_back({"404-well-formed-xml",
                     "a feed polled once while good, then answering 404 with an <Error> XML body",
                     {[](LoopbackServer&, LoopbackServer&) {}, false, false, true, false, 30}});
    return cases;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList wanted;
    for (int index = 1; index < argc; ++index)
        wanted << QString::fromLocal8Bit(argv[index]);
    std::printf("one poll per hostile input in a process of its own (address space limited to %lld GiB)\n",
                addressSpaceLimit >> 30);
    for (const Case& one : Cases())
        if (wanted.isEmpty() || wanted.contains(QString::fromStdString(one.name)))
            RunCase(one);
    return 0;
}
