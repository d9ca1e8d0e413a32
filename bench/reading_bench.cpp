// Reading speed of a large RSS 2.0 document (5,000 items, 3.6 MB) along the poll's path:
// libxml2's bare parse for reference, the parse of the feed file, the parse and the mapping
// of every item into a record, then the poll's whole step on the file with its store writes.
// Each figure is the median of several rounds, with its spread (min..max).
//
//   reading_bench [item count]      (default 5000)
#include "BenchSupport.h"
#include "FeedItemReader.h"
#include "OutilAnalyseRSS.h"
#include "TDataModule.h"
#include "XmlDocument.h"

#include <QFile>

#include <QTemporaryDir>

#include <libxml/parser.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int defaultItemCount = 5000;
constexpr int rounds = 21;
constexpr int storeRounds = 7;

QByteArray GenerateDocument(int itemCount) {
    QByteArray text;
    text.reserve(qsizetype{itemCount} * 720);
    text +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
        "xmlns:atom=\"http://www.w3.org/2005/Atom\" xmlns:media=\"http://search.yahoo.com/mrss/\">\n<channel>\n"
        "<title>Banc d'essai</title><link>https://banc.example/</link>\n";
    const QByteArray paragraph =
        "Les chercheurs ont présenté leurs résultats lors d'une conférence très suivie. "
        "L'étude porte sur plusieurs années d'observations &amp; de mesures, réalisées sur trois continents. ";
    for (int i = 0; i < itemCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "<item>\n  <title>Article numéro " + n + " : une nouvelle découverte</title>\n";
        text += "  <link>https://banc.example/articles/" + n + "-une-nouvelle-decouverte</link>\n";
        text += "  <guid isPermaLink=\"false\">https://banc.example/?p=" + n + "</guid>\n";
        text += "  <pubDate>Mon, 05 Jan 2026 10:" + QByteArray::number(10 + i % 50) + ":30 +0100</pubDate>\n";
        text += "  <description><![CDATA[<p><img src=\"https://banc.example/images/" + n +
                ".jpg\" alt=\"\" width=\"300\"/></p>\r\n<p>" + paragraph +
                "&nbsp;<a href=\"https://banc.example/articles/" + n + "\">Lire la suite</a></p>]]></description>\n";
        text += "  <media:thumbnail url=\"https://banc.example/images/" + n + "-petit.jpg\"/>\n</item>\n";
    }
    text += "</channel>\n</rss>\n";
    return text;
}

template <typename Work>
double Time(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The poll's reading of a document: parse, then map every item into a record.
std::vector<std::unique_ptr<TInfoNotification>> ReadAll(const XmlDocument& document) {
    std::vector<std::unique_ptr<TInfoNotification>> records;
    ForEachFeedItem(document.Root(), [&records](const XmlNode& item) {
        if (auto record = ReadFeedItem(item))
            records.push_back(std::move(record));
    });
    return records;
}

void PrintLine(const char* what, const std::vector<double>& seconds, double megabytes) {
    const Spread spread = SpreadOf(seconds);
    std::printf("%-48s %s ms  %7.1f MB/s\n", what,
                FormatSpread({spread.median * 1e3, spread.min * 1e3, spread.max * 1e3}, "%7.1f").c_str(),
                megabytes / spread.median);
}

}  // namespace

int main(int argc, char** argv) {
    const int itemCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultItemCount;
    const QByteArray bytes = GenerateDocument(itemCount);
    const double megabytes = bytes.size() / 1e6;
    QTemporaryDir folder;
    // The poll reads the document from the feed file it downloaded.
    const QString feedFile = folder.path() + QStringLiteral("/rss-bench.xml");
    {
        QFile file(feedFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    std::printf("document: %d items, %.2f MB; median (min..max) of %d rounds\n", itemCount, megabytes, rounds);

    // The reads are timed in turn within each round, starting with a different one each
    // round, so that a busy machine and the allocator's state weigh on them alike.
    std::vector<double> times[3];
    std::size_t records = 0;
    const std::function<void()> works[3] = {
        [&bytes] {
            xmlDocPtr document = xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), "bench.xml", nullptr,
                                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
            xmlFreeDoc(document);
        },
        [&feedFile] { XmlDocument::LoadFromFile(feedFile); },
        [&feedFile, &records] { records = ReadAll(XmlDocument::LoadFromFile(feedFile)).size(); },
    };
    for (int round = 0; round < rounds; ++round)
        for (int turn = 0; turn < 3; ++turn) {
            const int work = (round + turn) % 3;
            times[work].push_back(Time(works[work]));
        }
    PrintLine("libxml2 bare parse (memory)", times[0], megabytes);
    PrintLine("parse of the feed file (document layer)", times[1], megabytes);
    PrintLine("parse + mapping into records (no store)", times[2], megabytes);
    std::printf("  (%zu complete items; reading speed / bare parse speed %.2f)\n", records,
                SpreadOf(times[0]).median / SpreadOf(times[2]).median);

    // The poll's whole step on the downloaded file: parse, map and store the feed's items in
    // its write transaction, first with every item new (a new feed each round), then with
    // every item already stored.
    TAnalyseRSS analyser(folder.path() + "/");
    analyser.TempFile = feedFile;
    std::vector<double> newItems, sameItems;
    for (int round = 0; round < storeRounds; ++round) {
        analyser.FeedID = analyser.Store->AddFeed(FeedType::User, "Banc d'essai",
                                                  QStringLiteral("https://banc.example/%1").arg(round));
        for (std::vector<double>* times : {&newItems, &sameItems})
            times->push_back(Time([&analyser] {
                TDataModuleBDD::FeedWriteTransaction transaction(*analyser.Store);
                analyser.AnalyseFile();
                transaction.Commit();
            }));
    }
    std::printf("poll's file step (parse, map, store), %d rounds:\n", storeRounds);
    PrintLine("  every item new", newItems, megabytes);
    PrintLine("  every item already stored", sameItems, megabytes);
    return 0;
}
