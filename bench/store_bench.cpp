// Time of storing one poll of a feed of 1,000 items: the first poll, where every item is new,
// then the next poll of the same items. Prints milliseconds, with the feed's writes batched
// in one transaction (as the poll run does) and, for comparison, item by item.
//
// Then the time of each store operation that a poll makes for ONE feed, and of the main
// window's list query, on stores of 10 k, 100 k and 1 M items (100 items per feed) in the
// state polls leave them: every item handed out and flagged for deletion, as an unchanged
// feed's items stay. A cost that grows with the store shows as a growing row.
//
//   store_bench [largest store in items = 1000000]
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "MessageBox.h"
#include "TDataModule.h"

namespace {

constexpr int itemCount = 1000;

std::vector<std::unique_ptr<TInfoNotification>> Document() {
    std::vector<std::unique_ptr<TInfoNotification>> items;
    for (int index = 0; index < itemCount; ++index) {
        auto item = std::make_unique<TInfoNotification>();
        item->SetURL(QStringLiteral("https://bench.example/articles/%1").arg(index));
        item->SetURLImage(QStringLiteral("https://bench.example/images/%1.jpg").arg(index));
        item->SetDescription(QStringLiteral("Description de l'article numéro %1. ").arg(index).repeated(8));
        item->SetTitle(QStringLiteral("Article numéro %1").arg(index));
        item->SetMD5(QStringLiteral("https://bench.example/?p=%1").arg(index));
        item->SetDatePub(TDateTime(45000.0 + index / 24.0));
        items.push_back(std::move(item));
    }
    return items;
}

// One poll that downloaded the document: flag, store every item, purge, hand out.
double Poll(TDataModuleBDD& store, int feedId, const std::vector<std::unique_ptr<TInfoNotification>>& document,
            bool batched) {
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<TDataModuleBDD::FeedWriteTransaction> transaction;
    if (batched)
        transaction = std::make_unique<TDataModuleBDD::FeedWriteTransaction>(store);
    store.FlagItemsToDelete(feedId);
    for (const auto& item : document)
        store.StoreItem(item.get(), feedId);
    store.DeleteFlaggedItems(feedId);
    store.TakeNewNotification(feedId);
    if (transaction)
        transaction->Commit();
    return timer.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each run on a new store file; prints the median of the runs.
void Measure(const char* label, bool batched, int runs,
             const std::vector<std::unique_ptr<TInfoNotification>>& document) {
    std::vector<double> first;
    std::vector<double> next;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir folder;
        TDataModuleBDD store(nullptr, folder.path() + QStringLiteral("/BDD.adb"));
        store.Init();
        const int feedId =
            store.AddFeed(FeedType::User, QStringLiteral("Banc"), QStringLiteral("https://bench.example/feed"));
        first.push_back(Poll(store, feedId, document, batched));
        next.push_back(Poll(store, feedId, document, batched));
        store.CloseDatabase();
    }
    std::printf(
        "%-16s first poll (1000 new items): %8.1f ms   next poll (same 1000 items): %8.1f ms   (median of "
        "%d)\n",
        label, Median(first), Median(next), runs);
}

// --- Statements of one feed's poll on stores of growing size ---

constexpr int itemsPerFeed = 100;
constexpr int targetRuns = 7;

QString FeedAddress(int feed) {
    return QStringLiteral("https://bench.example/feed/%1").arg(feed);
}

std::unique_ptr<TInfoNotification> FeedItem(int feed, int item) {
    auto record = std::make_unique<TInfoNotification>();
    record->SetURL(QStringLiteral("https://bench.example/a/%1-%2").arg(feed).arg(item));
    record->SetURLImage(QStringLiteral("https://bench.example/i/%1-%2.jpg").arg(feed).arg(item));
    record->SetDescription(
        QStringLiteral("Un résumé de l'article %1-%2 avec assez de texte pour une ligne.").arg(feed).arg(item));
    record->SetTitle(QStringLiteral("Article %1-%2").arg(feed).arg(item));
    record->SetMD5(QStringLiteral("urn:bench:%1-%2").arg(feed).arg(item));
    record->SetDatePub(TDateTime(45000.0 + item / 24.0));
    return record;
}

void Execute(sqlite3* database, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(database, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "store_bench: %s\n", error ? error : "?");
        sqlite3_free(error);
    }
}

// A store of feedCount feeds of 100 items each, every item handed out and flagged
// (ToDelete = 1), written straight into the tables that the store object made.
void BuildStore(const QString& file, int feedCount) {
    {
        TDataModuleBDD store(nullptr, file);
        store.Init();
        for (const auto& [id, url] : store.GetFeedURLs(FeedType::Any))
            store.DeleteFeed(id);
        store.CloseDatabase();
    }
    sqlite3* database = nullptr;
    sqlite3_open(file.toUtf8().constData(), &database);
    Execute(database, "BEGIN");
    sqlite3_stmt* feed = nullptr;
    sqlite3_stmt* item = nullptr;
    sqlite3_prepare_v2(database,
                       "INSERT INTO TableURL (ID, Type, Name, URL, DateDownload, URL_Domaine) "
                       "VALUES (?1, ?4, ?2, ?3, 45000.5, 'https://bench.example/')",
                       -1, &feed, nullptr);
    sqlite3_prepare_v2(database,
                       "INSERT INTO TableData (Title, URL, Description, URLImage, MD5, URLID, ToDelete, New, DatePub) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?8, ?7)",
                       -1, &item, nullptr);
    sqlite3_bind_int(feed, 4, FeedType::User);
    sqlite3_bind_int(item, 8, ItemState::HandedOut);
    const auto bind = [](sqlite3_stmt* statement, int index, const QString& text) {
        const QByteArray bytes = text.toUtf8();
        sqlite3_bind_text(statement, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    };
    for (int feedId = 1; feedId <= feedCount; ++feedId) {
        sqlite3_bind_int(feed, 1, feedId);
        bind(feed, 2, QStringLiteral("Flux %1").arg(feedId));
        bind(feed, 3, FeedAddress(feedId));
        sqlite3_step(feed);
        sqlite3_reset(feed);
        for (int index = 0; index < itemsPerFeed; ++index) {
            const auto record = FeedItem(feedId, index);
            bind(item, 1, record->GetTitle());
            bind(item, 2, record->GetURL());
            bind(item, 3, record->GetDescription());
            bind(item, 4, record->GetURLImage());
            bind(item, 5, record->GetMD5());
            sqlite3_bind_int(item, 6, feedId);
            sqlite3_bind_double(item, 7, record->GetDatePub().Value());
            sqlite3_step(item);
            sqlite3_reset(item);
        }
    }
    sqlite3_finalize(feed);
    sqlite3_finalize(item);
    Execute(database, "COMMIT");
    sqlite3_close(database);
}

// Milliseconds of each operation by name, in the order of the poll.
using StatementTimes = std::map<std::string, std::vector<double>>;
const std::vector<std::string> statementOrder = {
    "download date by address (change test)",
    "flag the feed's items (FlagItemsToDelete)",
    "set download date",
    "set domain",
    "store its 100 items seen again (StoreItem)",
    "store 1 new item (StoreItem)",
    "purge (DeleteFlaggedItems)",
    "take new notification (TakeNewNotification)",
    "commit of the feed's transaction",
    "feed address by ID",
    "window's list of the feed (GetFeedNotifications)",
};

template <typename Work>
void Time(StatementTimes& times, const std::string& name, Work work) {
    QElapsedTimer timer;
    timer.start();
    work();
    times[name].push_back(timer.nsecsElapsed() / 1e6);
}

// One poll's operations for one feed whose document changed by one new item. Each runs in
// the feed's transaction so that its own cost shows apart from the disk sync of the commit.
void PollOneFeed(TDataModuleBDD& store, int feedId, StatementTimes& times) {
    std::vector<std::unique_ptr<TInfoNotification>> document;
    for (int index = 0; index < itemsPerFeed; ++index)
        document.push_back(FeedItem(feedId, index));
    const auto newItem = FeedItem(feedId, itemsPerFeed + 1);
    auto transaction = std::make_unique<TDataModuleBDD::FeedWriteTransaction>(store);
    Time(times, statementOrder[0], [&] { store.GetFeedDownloadDate(FeedAddress(feedId)); });
    Time(times, statementOrder[1], [&] { store.FlagItemsToDelete(feedId); });
    Time(times, statementOrder[2], [&] { store.SetFeedDownloadDate(feedId); });
    Time(times, statementOrder[3], [&] { store.SetFeedDomain(feedId, QStringLiteral("https://bench.example/")); });
    Time(times, statementOrder[4], [&] {
        for (const auto& record : document)
            store.StoreItem(record.get(), feedId);
    });
    Time(times, statementOrder[5], [&] { store.StoreItem(newItem.get(), feedId); });
    Time(times, statementOrder[6], [&] { store.DeleteFlaggedItems(feedId); });
    Time(times, statementOrder[7], [&] { store.TakeNewNotification(feedId); });
    Time(times, statementOrder[8], [&] { transaction->Commit(); });
    transaction.reset();
    Time(times, statementOrder[9], [&] { store.GetFeedURL(feedId); });
    Time(times, statementOrder[10], [&] { store.GetFeedNotifications(feedId, -1); });
}

StatementTimes MeasureStore(int itemCount) {
    QTemporaryDir folder;
    const QString file = folder.path() + QStringLiteral("/BDD.adb");
    const int feedCount = itemCount / itemsPerFeed;
    QElapsedTimer building;
    building.start();
    BuildStore(file, feedCount);
    std::fprintf(stderr, "store of %d items built in %.1f s\n", itemCount, building.nsecsElapsed() / 1e9);
    TDataModuleBDD store(nullptr, file);
    store.Init();
    StatementTimes times;
    // A different feed each run, spread over the store, each in the state polls leave.
    for (int run = 0; run < targetRuns; ++run)
        PollOneFeed(store, 1 + run * (feedCount / targetRuns), times);
    store.CloseDatabase();
    return times;
}

void MeasureStatements(int largest) {
    std::vector<int> sizes;
    for (int size = 10000; size <= largest; size *= 10)
        sizes.push_back(size);
    std::vector<StatementTimes> results;
    for (int size : sizes)
        results.push_back(MeasureStore(size));
    std::printf("\nOne feed's poll on stores of N items (%d per feed, all flagged), ms, median of %d feeds:\n",
                itemsPerFeed, targetRuns);
    std::printf("%-52s", "operation");
    for (int size : sizes)
        std::printf(" %11d", size);
    std::printf("\n");
    for (const std::string& name : statementOrder) {
        std::printf("%-52s", name.c_str());
        for (const StatementTimes& times : results)
            std::printf(" %11.3f", SpreadOf(times.at(name)).median);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    SetMessageSink([](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
    const auto document = Document();
    Measure("one transaction:", true, 9, document);
    Measure("item by item:", false, 1, document);
    MeasureStatements(argc > 1 ? std::atoi(argv[1]) : 1000000);
    return 0;
}
