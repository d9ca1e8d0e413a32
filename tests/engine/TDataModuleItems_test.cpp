// The store's item table operations and the feed write transaction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "FeedItemReader.h"
#include "MessageRecorder.h"
#include "TDataModuleBDDTestAccess.h"
#include "TemporaryStore.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Ids of the two built-in feeds in a fresh store; items name their feed by id.
constexpr int feed = 1;
constexpr int otherFeed = 2;

// Day(n) is 1 March to 31 March 2024, so a larger n is a newer item.
TDateTime Day(int day) {
    return EncodeDate(2024, 3, day);
}

class TDataModuleItems : public ::testing::Test {
protected:
    // Feed 1 gets a domain here so that hand-outs, which carry the feed's domain, have one to
    // show.
    TDataModuleItems() : store(temporary.Open()) { store->SetFeedDomain(feed, QStringLiteral("https://site.example")); }

    // The identity is the item's MD5 and also ends its URL and description; by default an item is
    // dated Day(1) and belongs to feed 1.
    void Store(const QString& identity, TDateTime date = Day(1), int feedId = feed,
               const QString& title = QStringLiteral("Titre")) {
        TInfoNotification item;
        item.SetURL(QStringLiteral("https://site.example/") + identity);
        item.SetURLImage(QStringLiteral("https://site.example/image.png"));
        item.SetDescription(QStringLiteral("Description de ") + identity);
        item.SetTitle(title);
        item.SetMD5(identity);
        item.SetDatePub(date);
        store->StoreItem(&item, feedId);
    }

    // Identities of the feed's items, newest first.
    std::vector<QString> Identities(int feedId = feed) {
        std::vector<QString> identities;
        for (const auto& item : store->GetFeedNotifications(feedId, -1))
            identities.push_back(item->GetMD5());
        return identities;
    }

    // The New state of each item of the feed, in the same newest-first order as Identities.
    std::vector<int> States(int feedId = feed) {
        std::vector<int> states;
        for (const auto& item : store->GetFeedNotifications(feedId, -1))
            states.push_back(item->GetNew());
        return states;
    }

    // No identity used in the tests is "(none)", so it stands for an empty hand-out unambiguously.
    QString Taken() {
        auto notification = store->TakeNewNotification(feed);
        return notification ? notification->GetMD5() : QStringLiteral("(none)");
    }

    // RefuseWrites("UPDATE", "ToDelete") gives "CREATE TRIGGER RefuseUPDATE BEFORE UPDATE OF
    // ToDelete ON TableData ..."; the name has the event only, so tests later drop "RefuseUPDATE"
    // or "RefuseINSERT" by that name.
    void RefuseWrites(const char* event, const char* column = nullptr) {
        std::string sql = std::string("CREATE TRIGGER Refuse") + event + " BEFORE " + event;
        if (column)
            sql += std::string(" OF ") + column;
        sql += " ON TableData BEGIN SELECT RAISE(ABORT, 'refused'); END";
        temporary.Inspect()->Execute(sql.c_str());
    }

    MessageRecorder messages;
    TemporaryStore temporary;
    std::unique_ptr<TDataModuleBDD> store;
};

TEST_F(TDataModuleItems, IdentityDecidesWhetherAnItemIsNew) {
    // Identities are compared exactly: "GUID-A" and "guid-a " (trailing space) are items of their
    // own.
    Store(QStringLiteral("guid-a"), Day(1));
    Store(QStringLiteral("GUID-A"), Day(2));
    Store(QStringLiteral("guid-a "), Day(3));
    Store(QStringLiteral("guid-a"), Day(4));  // the same item again in the document
    // The same identity under another feed is a separate item.
    Store(QStringLiteral("guid-a"), Day(5), otherFeed);

    // Newest first: Day 3 "guid-a ", Day 2 "GUID-A", Day 1 "guid-a"; the repeat of Day 4 was not
    // stored, so 3 here and 1 in the other feed make 4 rows.
    EXPECT_THAT(Identities(), ElementsAre("guid-a ", "GUID-A", "guid-a"));
    EXPECT_THAT(Identities(otherFeed), ElementsAre("guid-a"));
    EXPECT_EQ(temporary.Count("SELECT count(*) FROM TableData"), 4);
}

TEST_F(TDataModuleItems, StoredItemKeepsItsValuesWhenTheDocumentChanges) {
    Store(QStringLiteral("guid"), Day(1), feed, QStringLiteral("Premier titre"));
    // The item is marked read before the document brings it again with a new title and date.
    store->SetNotificationRead(store->GetFeedNotifications(feed, 1).at(0)->GetID());
    Store(QStringLiteral("guid"), Day(9), feed, QStringLiteral("Titre corrigé"));

    const auto items = store->GetFeedNotifications(feed, -1);
    ASSERT_EQ(items.size(), 1u);
    // Storing a known identity again changes none of its values: first title, first date and the
    // Read state all stay.
    EXPECT_EQ(items[0]->GetTitle(), QStringLiteral("Premier titre"));
    EXPECT_EQ(items[0]->GetDatePub(), Day(1));
    EXPECT_EQ(items[0]->GetNew(), ItemState::Read);
}

TEST_F(TDataModuleItems, ListRecordCarriesTheRowAndNoDomain) {
    // About 5,000 characters, under the cap, come back whole from the list.
    const QString description = QStringLiteral("Généalogie 🌳 ") + QString(5000, QLatin1Char('d'));
    TInfoNotification item;
    item.SetTitle(QString(400, QChar(0x00E9)));
    item.SetURL(QStringLiteral("https://site.example/é?q='x'"));
    item.SetDescription(description);
    item.SetMD5(QString(300, QLatin1Char('m')));
    item.SetDatePub(Day(7) + EncodeTime(13, 45, 30, 250));
    store->StoreItem(&item, feed);

    const auto items = store->GetFeedNotifications(feed, 10);
    ASSERT_EQ(items.size(), 1u);
    const TInfoNotification& read = *items[0];
    EXPECT_EQ(read.GetTitle(), item.GetTitle());
    EXPECT_EQ(read.GetURL(), item.GetURL());
    EXPECT_EQ(read.GetDescription(), description);
    // The list record leaves the image address and the domain empty, though the item was stored
    // with an image below.
    EXPECT_EQ(read.GetURLImage(), QString());
    EXPECT_EQ(read.GetMD5(), item.GetMD5());
    EXPECT_EQ(read.GetDatePub(), item.GetDatePub());
    EXPECT_EQ(read.GetNew(), ItemState::Unnotified);
    EXPECT_EQ(read.GetDomain(), QString());
    EXPECT_GT(read.GetID(), 0);
    // The identity is found again whatever its length.
    store->StoreItem(&item, feed);
    EXPECT_EQ(temporary.Count("SELECT count(*) FROM TableData"), 1);
}

TEST_F(TDataModuleItems, PollPurgesItemsThatLeftTheDocument) {
    for (const char* identity : {"un", "deux", "trois"})
        Store(QString::fromLatin1(identity));

    // Flagging marks all three items; storing an item again clears its flag and a new item comes
    // in unflagged.
    store->FlagItemsToDelete(feed);
    EXPECT_EQ(temporary.Count("SELECT count(*) FROM TableData WHERE ToDelete = 1"), 3);
    Store(QStringLiteral("deux"));
    Store(QStringLiteral("quatre"));
    // un and trois were not stored again and go; deux and quatre remain.
    store->DeleteFlaggedItems(feed);

    auto identities = Identities();
    // All four items share Day(1), so sorting makes the check independent of their order.
    std::sort(identities.begin(), identities.end());
    EXPECT_THAT(identities, ElementsAre("deux", "quatre"));
    EXPECT_EQ(temporary.Count("SELECT count(*) FROM TableData WHERE ToDelete <> 0"), 0);
}

TEST_F(TDataModuleItems, FeedNotDownloadedKeepsItsFlaggedRowsAndStillHandsOut) {
    Store(QStringLiteral("un"), Day(1));
    Store(QStringLiteral("deux"), Day(2), otherFeed);
    store->FlagItemsToDelete(feed);

    // A flagged row is still handed out while its feed has not been purged.
    EXPECT_EQ(Taken(), QStringLiteral("un"));
    EXPECT_EQ(temporary.Count("SELECT count(*) FROM TableData WHERE ToDelete = 1"), 1);
    // Purging another feed leaves this one's flagged rows.
    store->DeleteFlaggedItems(otherFeed);
    EXPECT_THAT(Identities(), ElementsAre("un"));
}

TEST_F(TDataModuleItems, ItemThatComesBackIsStoredAnewWithANewNumber) {
    Store(QStringLiteral("retour"));
    const int firstId = store->GetFeedNotifications(feed, 1).at(0)->GetID();
    store->FlagItemsToDelete(feed);
    store->DeleteFlaggedItems(feed);
    Store(QStringLiteral("autre"));
    // The other feed is deleted between the two stores of this feed.
    store->DeleteFeed(otherFeed);
    Store(QStringLiteral("retour"));

    const auto items = store->GetFeedNotifications(feed, -1);
    ASSERT_EQ(items.size(), 2u);
    // The item comes back as a new row: a number above firstId + 1 and the Unnotified state again,
    // not its old values.
    EXPECT_GT(items[0]->GetID(), firstId + 1);
    EXPECT_EQ(items[0]->GetNew(), ItemState::Unnotified);
}

// One parameter set: the New numbers forced on the rows and the positions that successive
// hand-outs must give.
struct TakeCase {
    const char* name;
    // The numbers are those of the file format: 1 not yet handed out, 0 handed out, 2 read.
    std::vector<int> states;     // New of the rows as stored, newest first
    std::vector<int> handedOut;  // positions handed out by successive polls, -1 for none
};

// Googletest calls this to print a parameter when a check fails.
void PrintTo(const TakeCase& take, std::ostream* out) {
    *out << take.name << ": states " << ::testing::PrintToString(take.states) << ", handed out "
         << ::testing::PrintToString(take.handedOut);
}

class TDataModuleTake : public TDataModuleItems, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(TDataModuleTake, HandsOutTheFirstNewRowAmongTheThreeNewest) {
    const auto& states = GetParam().states;
    const int count = static_cast<int>(states.size());
    // Position 0 gets 28 March, position 4 gets 24 March, so positions count from the newest.
    for (int position = 0; position < count; ++position)
        Store(QStringLiteral("item-%1").arg(position), Day(28 - position));
    auto connection = temporary.Inspect();
    // The states are written straight into the New column through the inspecting connection,
    // overriding the Unnotified state of new rows.
    for (int position = 0; position < count; ++position) {
        auto update = connection->Prepare("UPDATE TableData SET New = ?1 WHERE MD5 = ?2");
        update->Bind(1, states[position]).Bind(2, QStringLiteral("item-%1").arg(position));
        update->Run();
    }

    std::vector<int> handedOut;
    for (size_t poll = 0; poll < GetParam().handedOut.size(); ++poll) {
        const QString identity = Taken();
        // "item-3" gives 3 through mid(5); "(none)" gives -1.
        handedOut.push_back(identity.startsWith(QStringLiteral("item-")) ? identity.mid(5).toInt() : -1);
    }
    EXPECT_THAT(handedOut, ElementsAreArray(GetParam().handedOut));
}

// With five new rows only the three newest are handed out; {0, 2, 0, 1} gives nothing though
// position 3 is new, because it is not among the three newest.
INSTANTIATE_TEST_SUITE_P(States, TDataModuleTake,
                         ::testing::Values(TakeCase{"EmptyFeed", {}, {-1}}, TakeCase{"NewestIsNew", {1, 1}, {0, 1, -1}},
                                           TakeCase{"NoneNewAmongThreeNewest", {0, 2, 0, 1}, {-1}},
                                           TakeCase{"ReadThenTwoNew", {2, 1, 1}, {1, 2, -1}},
                                           TakeCase{"FiveNewGiveThree", {1, 1, 1, 1, 1}, {0, 1, 2, -1, -1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TDataModuleItems, HandedOutRecordCarriesTheDomainAndIdButNoState) {
    Store(QStringLiteral("guid"), Day(3));
    const int rowId = store->GetFeedNotifications(feed, 1).at(0)->GetID();

    auto notification = store->TakeNewNotification(feed);

    ASSERT_NE(notification, nullptr);
    EXPECT_EQ(notification->GetID(), rowId);
    // The hand-out record reports no state, while the row itself becomes HandedOut.
    EXPECT_EQ(notification->GetNew(), ItemState::NotSet);
    // The domain comes from the feed's row in TableURL, set in the fixture.
    EXPECT_EQ(notification->GetDomain(), QStringLiteral("https://site.example"));
    EXPECT_EQ(notification->GetTitle(), QStringLiteral("Titre"));
    EXPECT_EQ(notification->GetURL(), QStringLiteral("https://site.example/guid"));
    EXPECT_EQ(notification->GetDescription(), QStringLiteral("Description de guid"));
    EXPECT_EQ(notification->GetURLImage(), QStringLiteral("https://site.example/image.png"));
    EXPECT_EQ(notification->GetDatePub(), Day(3));
    EXPECT_THAT(States(), ElementsAre(ItemState::HandedOut));
}

TEST_F(TDataModuleItems, FeedWithoutDomainRowGivesEmptyDomain) {
    // Feed 42 has no row in TableURL, yet its item is stored and handed out, with an empty domain.
    Store(QStringLiteral("orphelin"), Day(1), 42);
    auto notification = store->TakeNewNotification(42);
    ASSERT_NE(notification, nullptr);
    EXPECT_EQ(notification->GetDomain(), QString());
}

TEST_F(TDataModuleItems, RowsOfEqualDateComeLatestStoredFirst) {
    for (const char* identity : {"a", "b", "c", "d"})
        Store(QString::fromLatin1(identity), Day(1));
    // Day(1) minus half a day is noon of 29 February, older than the four items.
    Store(QStringLiteral("older"), Day(1) + TDateTime(-0.5));

    // The four items of equal date come latest stored first, and the hand-out takes d.
    EXPECT_THAT(Identities(), ElementsAre("d", "c", "b", "a", "older"));
    EXPECT_EQ(Taken(), QStringLiteral("d"));
}

TEST_F(TDataModuleItems, ListHoldsAtMostTheMaximumNewestFirst) {
    for (int day = 1; day <= 25; ++day)
        Store(QStringLiteral("jour-%1").arg(day), Day(day));

    // A maximum of 10 gives the ten newest: Day 25 down to Day 16.
    const auto ten = store->GetFeedNotifications(feed, 10);
    ASSERT_EQ(ten.size(), 10u);
    for (int index = 0; index < 10; ++index)
        EXPECT_EQ(ten[index]->GetDatePub(), Day(25 - index));
    // -1 gives all rows; 25 and 1000 give all 25 as well.
    EXPECT_EQ(store->GetFeedNotifications(feed, -1).size(), 25u);
    EXPECT_EQ(store->GetFeedNotifications(feed, 25).size(), 25u);
    EXPECT_EQ(store->GetFeedNotifications(feed, 1000).size(), 25u);
    // Only -1 means no limit: 0 and other negative maximums give an empty list.
    for (const int maximum : {0, -2, -100})
        EXPECT_THAT(store->GetFeedNotifications(feed, maximum), IsEmpty()) << maximum;
    EXPECT_THAT(store->GetFeedNotifications(otherFeed, 10), IsEmpty());
}

TEST_F(TDataModuleItems, ReadItemIsNeverHandedOut) {
    Store(QStringLiteral("lu"), Day(2));
    Store(QStringLiteral("nouveau"), Day(1));
    // "lu" (Day 2) is the newest, so position 0 of the list is the one marked read.
    store->SetNotificationRead(store->GetFeedNotifications(feed, 1).at(0)->GetID());
    // An id with no row changes nothing.
    store->SetNotificationRead(12345);

    EXPECT_THAT(States(), ElementsAre(ItemState::Read, ItemState::Unnotified));
    EXPECT_EQ(Taken(), QStringLiteral("nouveau"));
    EXPECT_EQ(Taken(), QStringLiteral("(none)"));
    // Position 1 is "nouveau", now handed out; marking it read turns HandedOut into Read.
    store->SetNotificationRead(store->GetFeedNotifications(feed, -1).at(1)->GetID());
    EXPECT_THAT(States(), ElementsAre(ItemState::Read, ItemState::Read));
}

// The numbers in the Type and New columns are the file's format: a file written by an earlier
// version reads the same.
// A store written before texts were capped may hold far longer ones: what the lists and the
// hand-out read is at most the capped text, cut on a character boundary.
TEST_F(TDataModuleItems, TextsOverTheCapOfAnOlderStoreAreReadCapped) {
    // The item is stored normally first, and its row is then overwritten with texts longer than
    // the cap.
    Store(QStringLiteral("long"));
    // 3 Mi digits; "a" and then 600,000 characters outside the basic plane (two units each),
    // so that the cap falls between the two halves of one of them.
    temporary.Inspect()->Execute(
        "UPDATE TableData SET Description = hex(zeroblob(1572864)), "
        "Title = 'a' || replace(hex(zeroblob(600000)), '00', char(128512))");
    // Both ways a record is read, the list and the hand-out, are checked the same way.
    const std::pair<const char*, std::function<std::unique_ptr<TInfoNotification>()>> reads[] = {
        {"list", [&] { return std::move(store->GetFeedNotifications(feed, -1).front()); }},
        {"hand-out", [&] { return store->TakeNewNotification(feed); }},
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        const std::unique_ptr<TInfoNotification> item = read();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetDescription().size(), MaxStoredTextLength);
        EXPECT_EQ(item->GetDescription(), QString(MaxStoredTextLength, u'0'));
        // The cut would split a pair, so the high half is dropped with it and the title ends one
        // unit short, on a whole pair.
        EXPECT_EQ(item->GetTitle().size(), MaxStoredTextLength - 1);
        EXPECT_TRUE(item->GetTitle().back().isLowSurrogate());
        EXPECT_EQ(item->GetMD5(), QStringLiteral("long"));
    }
}

TEST_F(TDataModuleItems, TypesAndStatesAreStoredAsTheFileFormatsNumbers) {
    store->AddFeed(FeedType::User, QStringLiteral("Flux"), QStringLiteral("https://site.example/rss"));
    Store(QStringLiteral("remis"), Day(3));
    Store(QStringLiteral("lu"), Day(2));
    Store(QStringLiteral("nouveau"), Day(1));
    // "remis" (Day 3) is the newest, so it is handed out; position 1 of the next list is "lu".
    EXPECT_EQ(Taken(), QStringLiteral("remis"));
    store->SetNotificationRead(store->GetFeedNotifications(feed, 2).at(1)->GetID());

    // Reads the first column of the first row as text, or an empty string when there is no row.
    const auto column = [this](const char* sql) {
        auto connection = temporary.Inspect();
        auto query = connection->Prepare(sql);
        return query->Step() ? query->ColumnText(0).toStdString() : std::string();
    };
    // Built-in feeds 1, the user's 2; not yet handed out 1, handed out 0, read 2.
    EXPECT_EQ(column("SELECT group_concat(Type, ' ') FROM (SELECT Type FROM TableURL ORDER BY ID)"), "1 1 2");
    // Newest first: the handed-out "remis" is 0, the read "lu" 2, the untouched "nouveau" 1.
    EXPECT_EQ(column("SELECT group_concat(MD5 || ' ' || New, ', ') FROM "
                     "(SELECT MD5, New FROM TableData ORDER BY DatePub DESC)"),
              "remis 0, lu 2, nouveau 1");
}

TEST_F(TDataModuleItems, FailedStoreIsShownAndTheNextItemIsStored) {
    Store(QStringLiteral("existant"));
    // New rows and ToDelete updates are refused; storing a known item updates ToDelete, so it
    // fails too.
    RefuseWrites("INSERT");
    RefuseWrites("UPDATE", "ToDelete");

    // Fails on the refused insert and shows a message; the next Store still runs.
    Store(QStringLiteral("refusé"));
    // Fails on the refused ToDelete update and shows the second message.
    Store(QStringLiteral("existant"));
    temporary.Inspect()->Execute("DROP TRIGGER RefuseINSERT");
    // Only the insert trigger is gone, and storing a new item needs no ToDelete update, so this
    // one succeeds.
    Store(QStringLiteral("suivant"));

    EXPECT_EQ(messages.Texts().size(), 2);
    for (const QString& text : messages.Texts())
        EXPECT_TRUE(text.contains(QStringLiteral("refused"))) << text.toStdString();
    auto identities = Identities();
    std::sort(identities.begin(), identities.end());
    EXPECT_THAT(identities, ElementsAre("existant", "suivant"));
}

// Only the New column is refused, so the hand-out's state change fails while its read works.
TEST_F(TDataModuleItems, FailedHandOutIsShownAndTheRecordStillReturned) {
    Store(QStringLiteral("guid"));
    RefuseWrites("UPDATE", "New");

    auto notification = store->TakeNewNotification(feed);

    ASSERT_NE(notification, nullptr);
    EXPECT_EQ(notification->GetMD5(), QStringLiteral("guid"));
    EXPECT_EQ(messages.Texts().size(), 1);
    // The row keeps its state, so it can be handed out again later.
    EXPECT_THAT(States(), ElementsAre(ItemState::Unnotified));
}

TEST_F(TDataModuleItems, BusyStoreShowsItsMessageAndGoesOn) {
    Store(QStringLiteral("existant"));
    auto writer = temporary.Inspect();
    // The second connection holds the write lock; with a busy timeout of 0 every write of the
    // store fails at once.
    writer->Execute("BEGIN IMMEDIATE");
    store->SetBusyTimeout(0);

    EXPECT_NO_THROW(Store(QStringLiteral("nouveau")));
    EXPECT_NO_THROW(Store(QStringLiteral("existant")));
    std::unique_ptr<TInfoNotification> notification;
    EXPECT_NO_THROW(notification = store->TakeNewNotification(feed));
    writer->Rollback();

    ASSERT_NE(notification, nullptr);
    EXPECT_EQ(notification->GetMD5(), QStringLiteral("existant"));
    // Three messages: the new item, the known item and the hand-out, none of which throws.
    EXPECT_EQ(messages.Texts().size(), 3);
    for (const QString& text : messages.Texts())
        EXPECT_TRUE(text.contains(QStringLiteral("locked"))) << text.toStdString();
    // After the rollback nothing of the three failed writes is in the file.
    EXPECT_THAT(Identities(), ElementsAre("existant"));
    EXPECT_THAT(States(), ElementsAre(ItemState::Unnotified));
}

TEST_F(TDataModuleItems, OtherFailuresReachTheCallerWithoutAMessage) {
    Store(QStringLiteral("guid"));
    RefuseWrites("UPDATE", "ToDelete");
    RefuseWrites("DELETE");
    // Flagging is not guarded: the refused ToDelete update throws with no message.
    EXPECT_THROW(store->FlagItemsToDelete(feed), Exception);
    // Both statements go in one Execute; every row is flagged so that the purge meets the DELETE
    // trigger.
    temporary.Inspect()->Execute("DROP TRIGGER RefuseUPDATE; UPDATE TableData SET ToDelete = 1");
    EXPECT_THROW(store->DeleteFlaggedItems(feed), Exception);
    // With TableData gone, reads and Store throw as well.
    temporary.Inspect()->Execute("DROP TABLE TableData");
    EXPECT_THROW(store->TakeNewNotification(feed), Exception);
    EXPECT_THROW(store->GetFeedNotifications(feed, 10), Exception);
    EXPECT_THROW(Store(QStringLiteral("guid")), Exception);
    EXPECT_THAT(messages.Texts(), IsEmpty());
}

TEST_F(TDataModuleItems, FeedWriteTransactionShowsItsWritesOnlyWhenItEnds) {
    // A second store on the same file, so it sees only committed data.
    auto reader = temporary.Open();
    {
        TDataModuleBDD::FeedWriteTransaction transaction(*store);
        Store(QStringLiteral("un"));
        Store(QStringLiteral("deux"));
        // Operations inside join the transaction.
        EXPECT_EQ(Taken(), QStringLiteral("deux"));
        EXPECT_THAT(reader->GetFeedNotifications(feed, -1), IsEmpty());
        transaction.Commit();
    }
    EXPECT_EQ(reader->GetFeedNotifications(feed, -1).size(), 2u);
    EXPECT_THAT(messages.Texts(), IsEmpty());
}

TEST_F(TDataModuleItems, FeedWriteTransactionKeepsWhatWasStoredBeforeAFailure) {
    try {
        TDataModuleBDD::FeedWriteTransaction transaction(*store);
        Store(QStringLiteral("un"));
        Store(QStringLiteral("deux"));
        // The transaction ends by this exception, without Commit.
        throw Exception(QStringLiteral("document illisible"));
    } catch (const Exception&) {
    }
    auto reader = temporary.Open();
    // The two items stored before the failure are kept and visible from a new store.
    EXPECT_EQ(reader->GetFeedNotifications(feed, -1).size(), 2u);
    // The store goes on outside any transaction.
    Store(QStringLiteral("trois"));
    // The reader sees "trois" at once, so it was committed on its own.
    EXPECT_EQ(reader->GetFeedNotifications(feed, -1).size(), 3u);
}

// After a full disk SQLite may roll the whole transaction back by itself: the store then
// refuses every operation until the transaction ends, so that nothing is written on its own
// outside it, and the commit reports that nothing was stored.
TEST_F(TDataModuleItems, FeedWriteTransactionThatSqliteRolledBackWritesNothingMore) {
    Store(QStringLiteral("ancien"));
    // The page limit belongs to a connection, so it is set on the store's own connection.
    SqliteConnection& connection = TDataModuleBDDTestAccess::Connection(*store);
    const auto setMaximumPages = [&connection](int pages) {
        connection.Execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages).toUtf8().constData());
    };
    {
        auto pageCount = connection.Prepare("PRAGMA page_count");
        ASSERT_TRUE(pageCount->Step());
        // The file may grow by one page only, so the loop below soon fills it.
        setMaximumPages(pageCount->ColumnInt(0) + 1);
    }
    {
        TDataModuleBDD::FeedWriteTransaction transaction(*store);
        // Stores until the first message, at most 10,000 items.
        for (int index = 0; index < 10000 && messages.Texts().isEmpty(); ++index)
            Store(QStringLiteral("plein-%1").arg(index));
        ASSERT_EQ(messages.Texts().size(), 1);
        EXPECT_TRUE(messages.Texts().front().contains(QStringLiteral("full")))
            << messages.Texts().front().toStdString();

        // Once SQLite has rolled back, each operation inside the transaction throws, and the
        // commit too.
        EXPECT_THROW(Store(QStringLiteral("suivant")), Exception);
        EXPECT_THROW(store->DeleteFlaggedItems(feed), Exception);
        EXPECT_THROW(transaction.Commit(), Exception);
    }
    // A limit far above the file's size, so the next store fits again.
    setMaximumPages(1073741823);
    Store(QStringLiteral("après"));
    // None of the "plein" items remain; the rollback took them all, and the throws above added no
    // message.
    EXPECT_THAT(Identities(), ElementsAre("après", "ancien"));
    EXPECT_EQ(messages.Texts().size(), 1);
}

TEST_F(TDataModuleItems, NestedFeedWriteTransactionJoinsTheOuterOne) {
    auto reader = temporary.Open();
    TDataModuleBDD::FeedWriteTransaction outer(*store);
    {
        TDataModuleBDD::FeedWriteTransaction inner(*store);
        Store(QStringLiteral("un"));
        // The inner commit does not end the outer transaction: the reader still sees nothing.
        inner.Commit();
    }
    EXPECT_THAT(reader->GetFeedNotifications(feed, -1), IsEmpty());
    // Only the outer commit makes the item visible.
    outer.Commit();
    EXPECT_EQ(reader->GetFeedNotifications(feed, -1).size(), 1u);
}

}  // namespace
