// Reading speed of a large RSS 2.0 document: libxml2's bare parse, then the whole reading
// (load, channel, items, cleaning, dates) without store writes, then the store writes apart.
#include "FeedItemReader.h"
#include "OutilAnalyseRSS.h"
#include "TDataModule.h"
#include "XmlDocument.h"

#include <QTemporaryDir>

#include <libxml/parser.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int itemCount = 5000;
constexpr int rounds = 30;

QByteArray GenerateDocument() {
    QByteArray text;
    text.reserve(3'200'000);
    text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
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
                ".jpg\" alt=\"\" width=\"300\"/></p>\r\n<p>" + paragraph + "&nbsp;<a href=\"https://banc.example/articles/" + n + "\">Lire la suite</a></p>]]></description>\n";
        text += "  <media:thumbnail url=\"https://banc.example/images/" + n + "-petit.jpg\"/>\n</item>\n";
    }
    text += "</channel>\n</rss>\n";
    return text;
}

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

template <typename Work>
double Time(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return Seconds(std::chrono::steady_clock::now() - start);
}

std::vector<std::unique_ptr<TInfoNotification>> ReadAll(const QByteArray& bytes) {
    const XmlDocument document = XmlDocument::LoadFromBytes(bytes, "bench.xml");
    std::vector<std::unique_ptr<TInfoNotification>> records;
    ForEachFeedItem(document.Root(), [&records](const XmlNode& item) {
        if (auto record = ReadFeedItem(item))
            records.push_back(std::move(record));
    });
    return records;
}

}  // namespace

int main() {
    const QByteArray bytes = GenerateDocument();
    const double megabytes = bytes.size() / 1e6;
    std::printf("document: %d items, %.2f MB\n", itemCount, megabytes);

    // The three are timed in turn within each round, starting with a different one each
    // round, so that a busy machine and the allocator's state weigh on them alike; the best
    // round of each counts.
    double best[3] = {1e9, 1e9, 1e9};
    std::size_t stored = 0;
    const std::function<void()> works[3] = {
        [&bytes] {
            xmlDocPtr document = xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), "bench.xml",
                                               nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
            xmlFreeDoc(document);
        },
        [&bytes] { XmlDocument::LoadFromBytes(bytes, "bench.xml"); },
        [&bytes, &stored] { stored = ReadAll(bytes).size(); },
    };
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 3; ++turn) {
            const int work = (round + turn) % 3;
            best[work] = std::min(best[work], Time(works[work]));
        }
    }
    const double bare = best[0];
    const double load = best[1];
    const double reading = best[2];
    std::printf("libxml2 bare parse:                         %7.1f ms  %7.1f MB/s\n", bare * 1e3, megabytes / bare);
    std::printf("load through the document layer:            %7.1f ms  %7.1f MB/s\n", load * 1e3, megabytes / load);
    std::printf("load + items + cleaning + dates (no store): %7.1f ms  %7.1f MB/s  (%zu complete items)\n",
                reading * 1e3, megabytes / reading, stored);
    std::printf("reading speed / bare parse speed:           %7.2f\n", bare / reading);

    // The whole mapping of the analyser into a real store file, then the store writes alone
    // (the same records stored into a second feed of that store).
    QTemporaryDir folder;
    TAnalyseRSS analyser(folder.path() + "/");
    analyser.FeedID = analyser.Store->AddFeed(2, "Banc d'essai", "https://banc.example/feed");
    auto start = std::chrono::steady_clock::now();
    {
        const XmlDocument document = XmlDocument::LoadFromBytes(bytes, "bench.xml");
        analyser.AnalyseChannel(document.Root());
        analyser.AnalyseItems(document.Root());
    }
    const double mapping = Seconds(std::chrono::steady_clock::now() - start);
    std::printf("full mapping into the store, new items:     %7.1f ms  %7.1f MB/s\n", mapping * 1e3,
                megabytes / mapping);

    const int otherFeed = analyser.Store->AddFeed(2, "Banc d'essai 2", "https://banc.example/feed2");
    const auto records = ReadAll(bytes);
    start = std::chrono::steady_clock::now();
    for (const auto& record : records)
        analyser.Store->StoreItem(record.get(), otherFeed);
    const double writes = Seconds(std::chrono::steady_clock::now() - start);
    std::printf("store writes alone, %zu new items:        %7.1f ms  %7.0f items/s\n", records.size(), writes * 1e3,
                records.size() / writes);
    start = std::chrono::steady_clock::now();
    for (const auto& record : records)
        analyser.Store->StoreItem(record.get(), otherFeed);
    const double again = Seconds(std::chrono::steady_clock::now() - start);
    std::printf("store writes alone, the same items again:   %7.1f ms  %7.0f items/s\n", again * 1e3,
                records.size() / again);
    return 0;
}
