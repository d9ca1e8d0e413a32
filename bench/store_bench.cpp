// Time of storing one poll of a feed of 1,000 items: the first poll, where every item is new,
// then the next poll of the same items. Prints milliseconds, with the feed's writes batched
// in one transaction (as the poll run does) and, for comparison, item by item.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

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
double Poll(TDataModuleBDD& store, int feedId,
            const std::vector<std::unique_ptr<TInfoNotification>>& document, bool batched) {
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<TDataModuleBDD::FeedWriteTransaction> transaction;
    if (batched)
        transaction = std::make_unique<TDataModuleBDD::FeedWriteTransaction>(store);
    store.FlagItemsToDelete(feedId);
    for (const auto& item : document) store.StoreItem(item.get(), feedId);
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
            store.AddFeed(2, QStringLiteral("Banc"), QStringLiteral("https://bench.example/feed"));
        first.push_back(Poll(store, feedId, document, batched));
        next.push_back(Poll(store, feedId, document, batched));
        store.CloseDatabase();
    }
    std::printf(
        "%-16s first poll (1000 new items): %8.1f ms   next poll (same 1000 items): %8.1f ms   (median of "
        "%d)\n",
        label, Median(first), Median(next), runs);
}

}  // namespace

int main() {
    SetMessageSink([](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
    const auto document = Document();
    Measure("one transaction:", true, 9, document);
    Measure("item by item:", false, 1, document);
    return 0;
}
