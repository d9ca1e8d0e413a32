// Several store objects on one file at once, as the feed polls and the main window use it.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "MessageRecorder.h"
#include "TemporaryStore.h"

namespace {

constexpr int pollThreads = 8;
constexpr int polls = 15;
constexpr int itemsPerDocument = 20;
constexpr int newItemsPerPoll = 5;

// Identities of the document of one poll: a window that moves by a few items each poll,
// so that every poll keeps some items, adds some and purges some.
std::set<QString> Document(int poll) {
    std::set<QString> identities;
    for (int index = poll * newItemsPerPoll; index < poll * newItemsPerPoll + itemsPerDocument; ++index)
        identities.insert(QStringLiteral("guid-%1").arg(index));
    return identities;
}

// One poll of one feed; even threads batch the feed's writes, odd ones write item by item.
void Poll(TDataModuleBDD& store, int feedId, int poll, bool batched) {
    store.FlagItemsToDelete(feedId);
    std::optional<TDataModuleBDD::FeedWriteTransaction> transaction;
    if (batched)
        transaction.emplace(store);
    store.SetFeedDownloadDate(feedId);
    for (const QString& identity : Document(poll)) {
        TInfoNotification item;
        item.SetTitle(identity);
        item.SetMD5(identity);
        item.SetDatePub(TDateTime(40000 + identity.mid(5).toInt()));
        store.StoreItem(&item, feedId);
    }
    store.DeleteFlaggedItems(feedId);
    if (transaction)
        transaction->Commit();
    store.TakeNewNotification(feedId);
}

TEST(TDataModuleStress, ConcurrentPollsAndReadersLoseNoWriteAndNeverFailOnLocks) {
    TemporaryStore temporary;
    MessageRecorder messages;
    auto main = temporary.Open();
    std::vector<int> feeds;
    for (int thread = 0; thread < pollThreads; ++thread)
        feeds.push_back(main->AddFeed(FeedType::User, QStringLiteral("Flux %1").arg(thread),
                                      QStringLiteral("https://example.org/%1").arg(thread)));

    std::atomic<bool> polling = true;
    std::atomic<int> failures = 0;
    std::atomic<int> reads = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < pollThreads; ++thread) {
        threads.emplace_back([&, thread] {
            try {
                for (int poll = 0; poll < polls; ++poll) {
                    auto store = temporary.Open();
                    Poll(*store, feeds[thread], poll, thread % 2 == 0);
                }
            } catch (const Exception& failure) {
                ADD_FAILURE() << failure.what();
                ++failures;
            }
        });
    }
    std::thread reader([&] {
        try {
            while (polling) {
                for (const auto& [feedId, name] : main->GetFeedNames(FeedType::Any))
                    main->GetFeedNotifications(feedId, 10);
                ++reads;
            }
        } catch (const Exception& failure) {
            ADD_FAILURE() << failure.what();
            ++failures;
        }
    });
    for (auto& thread : threads)
        thread.join();
    polling = false;
    reader.join();

    EXPECT_EQ(failures, 0);
    EXPECT_GT(reads, 0);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('\n').toStdString();
    // Each poll hands out its document's newest item; those of the last polls are still stored.
    int expectedHandedOut = 0;
    for (int poll = 0; poll < polls; ++poll) {
        const QString newest = QStringLiteral("guid-%1").arg(poll * newItemsPerPoll + itemsPerDocument - 1);
        if (Document(polls - 1).contains(newest))
            ++expectedHandedOut;
    }
    for (int thread = 0; thread < pollThreads; ++thread) {
        const int feedId = feeds[thread];
        std::set<QString> stored;
        int handedOut = 0;
        for (const auto& item : main->GetFeedNotifications(feedId, -1)) {
            stored.insert(item->GetMD5());
            handedOut += item->GetNew() == ItemState::HandedOut ? 1 : 0;
        }
        EXPECT_EQ(stored, Document(polls - 1)) << "feed " << feedId;
        EXPECT_EQ(handedOut, expectedHandedOut) << "feed " << feedId;
        EXPECT_FALSE(main->GetFeedDownloadDate(QStringLiteral("https://example.org/%1").arg(thread)).IsEmpty());
    }
    EXPECT_EQ(temporary.Count("SELECT count(*) FROM TableData"), pollThreads * itemsPerDocument);
    EXPECT_EQ(temporary.Count("SELECT count(*) FROM TableURL"), 2 + pollThreads);
}

}  // namespace
