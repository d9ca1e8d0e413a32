// The store's feed table operations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "MessageRecorder.h"
#include "TemporaryStore.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// The address of the user feed in most tests; the lookups in the first test match it only as a
// whole, with the same case and no extra characters.
const QString userURL = QStringLiteral("https://example.org/feed");

// Each test gets its own store from TemporaryStore; a fresh store already holds two built-in feeds
// with ids 1 and 2, so the first feed a test adds gets id 3.
class TDataModuleFeeds : public ::testing::Test {
protected:
    // The store is built from temporary, which works only because temporary is declared before
    // store and is therefore constructed first; store is also destroyed before it.
    TDataModuleFeeds() : store(temporary.Open()) {}

    // Makes every write of `table` of kind `event` (INSERT, UPDATE, DELETE) fail with `text`.
    void RefuseWrites(const char* table, const char* event, const char* text = "write refused") {
        // For RefuseWrites("TableURL", "INSERT", "insert refused") this gives "CREATE TRIGGER
        // RefuseINSERTTableURL BEFORE INSERT ON TableURL BEGIN SELECT RAISE(ABORT, 'insert
        // refused'); END"; the name joins event and table, so each pair can be refused once, and
        // text is placed between quotes as it is, so it must not hold a quote.
        const std::string sql = std::string("CREATE TRIGGER Refuse") + event + table + " BEFORE " + event + " ON " +
                                table + " BEGIN SELECT RAISE(ABORT, '" + text + "'); END";
        // The trigger goes in through the inspecting connection on the same database file, and the
        // store's next write of that kind meets it.
        temporary.Inspect()->Execute(sql.c_str());
    }

    // Collects the texts the store shows when a guarded write fails; tests count them and look for
    // the SQLite error text in them.
    MessageRecorder messages;
    TemporaryStore temporary;
    std::unique_ptr<TDataModuleBDD> store;
};

TEST_F(TDataModuleFeeds, FindFeedByURLMatchesTheWholeAddressExactly) {
    const int userFeed = store->AddFeed(FeedType::User, QStringLiteral("Flux"), userURL);
    // Stamping the feed makes GetFeedDownloadDate non-empty for the one matching address, so the
    // second check below tells found from not found.
    store->SetFeedDownloadDate(userFeed);

    // Each miss differs from userURL in one way only: case of the path, case of everything, a
    // trailing "/", a leading space, one character short, or an empty address.
    const struct {
        QString address;
        bool found;
    } cases[] = {
        {userURL, true},
        {QStringLiteral("https://example.org/Feed"), false},
        {QStringLiteral("HTTPS://EXAMPLE.ORG/FEED"), false},
        {userURL + QLatin1Char('/'), false},
        {QStringLiteral(" ") + userURL, false},
        {QStringLiteral("https://example.org/fee"), false},
        {QString(), false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.address.toStdString());
        EXPECT_EQ(store->FindFeedByURL(testCase.address), testCase.found ? userFeed : -1);
        EXPECT_EQ(store->GetFeedDownloadDate(testCase.address).IsEmpty(), !testCase.found);
    }
    // The two built-in feeds take ids 1 and 2, in this order, in a fresh store.
    EXPECT_EQ(store->FindFeedByURL(BuiltInFeedURLNews()), 1);
    EXPECT_EQ(store->FindFeedByURL(BuiltInFeedURLLignees()), 2);
}

TEST_F(TDataModuleFeeds, AddFeedStoresTheSameAddressTwiceAndFindsTheFirst) {
    const int first = store->AddFeed(FeedType::User, QStringLiteral("Un"), userURL);
    const int second = store->AddFeed(FeedType::User, QStringLiteral("Deux"), userURL);

    // 3 and 4 follow the built-in ids; the address is not unique in the table, so both rows exist
    // and the lookup returns the first, the lower id.
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(store->FindFeedByURL(userURL), first);
    EXPECT_THAT(store->GetFeedNames(FeedType::User),
                ElementsAre(Pair(first, QStringLiteral("Un")), Pair(second, QStringLiteral("Deux"))));
}

TEST_F(TDataModuleFeeds, NewFeedHasNoDownloadDateAndNoDomain) {
    const int feed = store->AddFeed(FeedType::User, QStringLiteral("Flux"), userURL);
    EXPECT_EQ(store->GetFeedDownloadDate(userURL), TDateTime());
    EXPECT_EQ(store->GetFeedDomain(feed), QString());
    EXPECT_EQ(store->GetFeedURL(feed), userURL);
}

// Before and after bracket the stamp; EXPECT_LE lets all three be equal when the clock has not
// moved between the calls.
TEST_F(TDataModuleFeeds, SetFeedDownloadDateStampsTheCurrentTime) {
    const int feed = store->AddFeed(FeedType::User, QStringLiteral("Flux"), userURL);
    const TDateTime before = Now();
    store->SetFeedDownloadDate(feed);
    const TDateTime after = Now();

    const TDateTime stamped = store->GetFeedDownloadDate(userURL);
    EXPECT_LE(before, stamped);
    EXPECT_LE(stamped, after);
    // Only the stamped feed gets a date; built-in feed 1 keeps none.
    EXPECT_TRUE(store->GetFeedDownloadDate(BuiltInFeedURLNews()).IsEmpty());
}

// The count of rows whose domain is '' shows that an empty QString is written as an empty text and
// not as NULL.
TEST_F(TDataModuleFeeds, SetFeedDomainWritesEveryTimeEmptyTextIncluded) {
    store->SetFeedDomain(1, QStringLiteral("https://actualites.example/"));
    EXPECT_EQ(store->GetFeedDomain(1), QStringLiteral("https://actualites.example/"));
    store->SetFeedDomain(1, QString());
    EXPECT_EQ(store->GetFeedDomain(1), QString());
    EXPECT_EQ(temporary.Count("SELECT count(*) FROM TableURL WHERE URL_Domaine = ''"), 1);
}

// 99 and -1 match no row: the writes change nothing, and the reads give an empty text rather than
// failing.
TEST_F(TDataModuleFeeds, UnknownFeedIdReadsEmptyAndWritesNothing) {
    const int unknown = 99;
    store->SetFeedDownloadDate(unknown);
    store->SetFeedDomain(unknown, QStringLiteral("nulle part"));

    EXPECT_EQ(store->GetFeedURL(unknown), QString());
    EXPECT_EQ(store->GetFeedDomain(unknown), QString());
    EXPECT_EQ(store->GetFeedURL(-1), QString());
    // No row at all has a date or a domain, so the two writes to the unknown id reached no other
    // row either.
    EXPECT_EQ(
        temporary.Count("SELECT count(*) FROM TableURL WHERE DateDownload IS NOT NULL OR URL_Domaine IS NOT NULL"), 0);
}

// Any gives every feed in id order; 3 and 0 are passed as plain numbers that match no stored type,
// so both maps are empty.
TEST_F(TDataModuleFeeds, FeedMapsByType) {
    const int user = store->AddFeed(FeedType::User, QStringLiteral("Flux"), userURL);

    EXPECT_THAT(store->GetFeedURLs(FeedType::Any),
                ElementsAre(Pair(1, BuiltInFeedURLNews()), Pair(2, BuiltInFeedURLLignees()), Pair(user, userURL)));
    EXPECT_THAT(store->GetFeedURLs(FeedType::BuiltIn),
                ElementsAre(Pair(1, BuiltInFeedURLNews()), Pair(2, BuiltInFeedURLLignees())));
    EXPECT_THAT(store->GetFeedURLs(FeedType::User), ElementsAre(Pair(user, userURL)));
    EXPECT_THAT(store->GetFeedURLs(3), IsEmpty());
    EXPECT_THAT(store->GetFeedNames(FeedType::User), ElementsAre(Pair(user, QStringLiteral("Flux"))));
    EXPECT_THAT(store->GetFeedNames(0), IsEmpty());
}

TEST_F(TDataModuleFeeds, TextsAreStoredUnchanged) {
    // Accented letters, a character outside the basic plane and more than thirty characters come
    // back unchanged.
    const QString name = QStringLiteral("Généalogie — Ünïcødé 🌳 et un nom bien plus long que trente caractères");
    // 20 + 500 = 520 characters; the same long address is found again by FindFeedByURL.
    const QString address = QStringLiteral("https://example.org/") + QString(500, QLatin1Char('x'));
    const int feed = store->AddFeed(FeedType::User, name, address);

    EXPECT_EQ(store->GetFeedNames(FeedType::User).at(feed), name);
    EXPECT_EQ(store->GetFeedURL(feed), address);
    EXPECT_EQ(store->FindFeedByURL(address), feed);
}

TEST_F(TDataModuleFeeds, AddressWithQuotesIsDataNotSQL) {
    // The address holds a quote and a second statement; TableData still existing afterwards shows
    // it was bound as a value.
    const QString address = QStringLiteral("https://example.org/'; DROP TABLE TableData; --");
    const int feed = store->AddFeed(FeedType::User, QStringLiteral("O'Brien"), address);
    EXPECT_EQ(store->FindFeedByURL(address), feed);
    EXPECT_EQ(temporary.Count("SELECT count(*) FROM sqlite_schema WHERE name = 'TableData'"), 1);
}

TEST_F(TDataModuleFeeds, DeleteFeedRemovesItsRowAndItemsOnly) {
    const int kept =
        store->AddFeed(FeedType::User, QStringLiteral("Gardé"), QStringLiteral("https://example.org/kept"));
    const int deleted = store->AddFeed(FeedType::User, QStringLiteral("Supprimé"), userURL);
    // Feed 77 has no row in TableURL; one item for kept, two for deleted, one for 77.
    for (const int feed : {kept, deleted, deleted, 77}) {
        TInfoNotification item;
        // The row count makes each identity unique; with kept = 3 and deleted = 4 the identities
        // are guid-3-0, guid-4-1, guid-4-2 and guid-77-3.
        item.SetMD5(QStringLiteral("guid-%1-%2").arg(feed).arg(temporary.Count("SELECT count(*) FROM TableData")));
        store->StoreItem(&item, feed);
    }

    store->DeleteFeed(deleted);
    EXPECT_THAT(store->GetFeedURLs(FeedType::User),
                ElementsAre(Pair(kept, QStringLiteral("https://example.org/kept"))));
    // Two of the four items went with the deleted feed: guid-3-0 and guid-77-3 remain.
    EXPECT_EQ(temporary.Count("SELECT count(*) FROM TableData"), 2);

    // Items whose feed row is missing go all the same.
    store->DeleteFeed(77);
    EXPECT_EQ(temporary.Count("SELECT count(*) FROM TableData"), 1);
    EXPECT_EQ(store->GetFeedNotifications(kept, -1).size(), 1u);
    // Feed 77 never had a row, so the names are those of the two built-ins and kept.
    EXPECT_EQ(store->GetFeedNames(FeedType::Any).size(), 3u);
}

TEST_F(TDataModuleFeeds, DeletedBuiltInFeedComesBackWithANewId) {
    // After deleting built-in feed 1 its address is no longer found.
    store->DeleteFeed(1);
    EXPECT_EQ(store->FindFeedByURL(BuiltInFeedURLNews()), -1);

    // Opening a second store on the same file puts the missing built-in feed back, under id 3, the
    // next after the remaining 2, and not under its old id 1.
    auto next = temporary.Open();
    EXPECT_THAT(next->GetFeedNames(FeedType::BuiltIn),
                ElementsAre(Pair(2, QStringLiteral("Journal des lignées")),
                            Pair(3, QStringLiteral("Actualités de Corvanelle"))));
}

// The built-in address of feed 2 is stored again as a user feed; on the next opening that row
// keeps its type and name, and no built-in row is added for the address.
TEST_F(TDataModuleFeeds, BuiltInAddressStoredUnderAnotherTypeIsLeftAlone) {
    store->DeleteFeed(2);
    const int user = store->AddFeed(FeedType::User, QStringLiteral("Le mien"), BuiltInFeedURLLignees());
    // The reopened store is not kept; only its opening steps matter here.
    temporary.Open();
    EXPECT_THAT(store->GetFeedNames(FeedType::Any), ElementsAre(Pair(1, QStringLiteral("Actualités de Corvanelle")),
                                                                Pair(user, QStringLiteral("Le mien"))));
}

TEST_F(TDataModuleFeeds, GuardedWritesShowTheFailureAndGoOn) {
    // Both INSERT and UPDATE of TableURL are refused, each with its own text, so each message can
    // be matched to the write that failed.
    RefuseWrites("TableURL", "INSERT", "insert refused");
    RefuseWrites("TableURL", "UPDATE", "update refused");

    // A refused AddFeed shows its message and returns -1 instead of throwing.
    EXPECT_EQ(store->AddFeed(FeedType::User, QStringLiteral("Flux"), userURL), -1);
    // Both updates touch built-in feed 1, which exists, so the triggers fire and each shows one
    // message.
    store->SetFeedDownloadDate(1);
    store->SetFeedDomain(1, QStringLiteral("domaine"));

    // Three messages, one per guarded write, in the order of the calls.
    ASSERT_EQ(messages.Texts().size(), 3);
    EXPECT_TRUE(messages.Texts()[0].contains(QStringLiteral("insert refused")));
    EXPECT_TRUE(messages.Texts()[1].contains(QStringLiteral("update refused")));
    EXPECT_TRUE(messages.Texts()[2].contains(QStringLiteral("update refused")));
    EXPECT_EQ(store->FindFeedByURL(userURL), -1);
    EXPECT_EQ(store->GetFeedDomain(1), QString());
}

// DeleteFeed, the reads and AddDefaultFeeds are not guarded: their failures throw Exception and no
// message is shown.
TEST_F(TDataModuleFeeds, OtherFailuresReachTheCallerWithoutAMessage) {
    RefuseWrites("TableURL", "DELETE");
    EXPECT_THROW(store->DeleteFeed(1), Exception);
    // Dropping TableURL through the inspecting connection makes every later read of it fail inside
    // the store.
    temporary.Inspect()->Execute("DROP TABLE TableURL");
    EXPECT_THROW(store->GetFeedURL(1), Exception);
    EXPECT_THROW(store->GetFeedURLs(FeedType::Any), Exception);
    EXPECT_THROW(store->AddDefaultFeeds(), Exception);
    EXPECT_THAT(messages.Texts(), IsEmpty());
}

}  // namespace
