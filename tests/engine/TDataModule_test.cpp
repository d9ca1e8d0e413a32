// The store object: construction, names, initialisation and the schema of the store file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <ostream>
#include <thread>
#include <vector>

#include "MessageRecorder.h"
#include "TDataModuleBDDTestAccess.h"
#include "TemporaryStore.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

// Runs `sql` on a separate inspection connection and collects the text of column 0 of every row,
// in the order the statement returns them. A statement that yields no rows gives an empty list, so
// a missing table or index shows up as a shorter list.
QStringList Names(const TemporaryStore& temporary, const char* sql) {
    auto connection = temporary.Inspect();
    auto query = connection->Prepare(sql);
    QStringList names;
    while (query->Step())
        names << query->ColumnText(0);
    return names;
}

QStringList Columns(const TemporaryStore& temporary, const QString& table) {
    auto connection = temporary.Inspect();
    auto query = connection->Prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    query->Bind(1, table);
    QStringList columns;
    while (query->Step())
        columns << query->ColumnText(0);
    return columns;
}

// Builds a store on `file` and runs Init, returning the message of the Exception it raises, or an
// empty string when Init succeeds. An empty result makes any later HasSubstr check on the path
// fail. Exceptions of other types are not caught here and end the test.
QString InitFailure(const QString& file) {
    TDataModuleBDD store(nullptr, file);
    try {
        store.Init();
    } catch (const Exception& failure) {
        return failure.Message;
    }
    return QString();
}

// Reads the whole file. A failed open is recorded as a non-fatal test failure so that the caller
// still gets to compare.
QByteArray Content(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Init of a store on an existing `file` fails with a message that names the file and holds
// `cause`, and the file keeps its content.
void ExpectInitFailsAndLeavesTheFile(const QString& file, const char* cause) {
    // Taken before Init, so the comparison at the end shows that the failing Init wrote nothing to
    // the file.
    const QByteArray content = Content(file);
    const std::string message = InitFailure(file).toStdString();
    EXPECT_THAT(message, HasSubstr(file.toStdString()));
    EXPECT_THAT(message, HasSubstr(cause));
    EXPECT_EQ(Content(file), content);
}

// Constructing two store objects on a path whose folders do not exist must neither create anything
// nor connect. Each object must still get a distinct session name.
TEST(TDataModuleConstruction, TouchesNoFileAndNamesSessionAndDatabase) {
    TemporaryStore temporary;
    const QString file = temporary.Folder() + QStringLiteral("absent/deeper/BDD.adb");
    TDataModuleBDD first(nullptr, file);
    TDataModuleBDD second(nullptr, file);

    EXPECT_FALSE(QFileInfo::exists(temporary.Folder() + QStringLiteral("absent")));
    EXPECT_FALSE(first.IsConnected());
    EXPECT_EQ(first.DatabaseFile(), file);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Session-?\\d+$")).match(first.SessionName()).hasMatch())
        << first.SessionName().toStdString();
    // The database name is "BDD_" followed by the session name without its first seven characters,
    // "Session". For example, Session12345 gives BDD_12345, and Session-42 gives BDD_-42, since
    // the pattern allows a minus sign.
    EXPECT_EQ(first.DatabaseName(), QStringLiteral("BDD_") + first.SessionName().mid(7));
    EXPECT_NE(first.SessionName(), second.SessionName());
}

// WithSuffix forces the session suffix. While an initialised object holds Session12345, a second
// object with that suffix must be refused, and the refusal must neither disturb the live object
// nor release its name.
TEST(TDataModuleConstruction, SessionNameOfALiveStoreIsRefusedAndTheLiveOneGoesOn) {
    TemporaryStore temporary;
    auto live = TDataModuleBDDTestAccess::WithSuffix(temporary.File(), "12345");
    live->Init();

    try {
        TDataModuleBDDTestAccess::WithSuffix(temporary.File(), "12345");
        FAIL() << "a second store object took a live session name";
    } catch (const Exception& failure) {
        EXPECT_THAT(failure.Message.toStdString(), HasSubstr("Session12345"));
    }

    EXPECT_TRUE(live->IsConnected());
    // Two feeds, which are the built-in ones an initialised store always holds.
    EXPECT_EQ(live->GetFeedNames(FeedType::Any).size(), 2u);
    // The refused construction did not free the name of the live object.
    EXPECT_THROW(TDataModuleBDDTestAccess::WithSuffix(temporary.File(), "12345"), Exception);

    // Destroying the live object frees its session name, so the same suffix is accepted again.
    live.reset();
    EXPECT_NO_THROW(TDataModuleBDDTestAccess::WithSuffix(temporary.File(), "12345"));
}

// Init must create every missing level of a/b/c. It must then add the two built-in feeds as
// numbers 1 and 2, in that order.
TEST(TDataModuleInit, FirstRunCreatesFolderFileTablesAndBuiltInFeeds) {
    TemporaryStore temporary;
    const QString file = temporary.Folder() + QStringLiteral("a/b/c/BDD.adb");
    TDataModuleBDD store(nullptr, file);
    store.Init();

    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_TRUE(store.IsConnected());
    EXPECT_THAT(store.GetFeedNames(FeedType::Any), ElementsAre(Pair(1, QStringLiteral("Actualités de Corvanelle")),
                                                               Pair(2, QStringLiteral("Journal des lignées"))));
    EXPECT_THAT(store.GetFeedURLs(FeedType::BuiltIn),
                ElementsAre(Pair(1, BuiltInFeedURLNews()), Pair(2, BuiltInFeedURLLignees())));
    EXPECT_TRUE(BuiltInFeedURLNews().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(BuiltInFeedURLNews().endsWith(QStringLiteral("/blog/feed/rss2")));
    EXPECT_TRUE(BuiltInFeedURLLignees().endsWith(QStringLiteral("/blog/feed/rss2")));
}

// Open alone runs Init, which is enough to build the whole schema.
TEST(TDataModuleInit, SchemaHasTheTablesColumnsAndIndexesInOrder) {
    TemporaryStore temporary;
    temporary.Open();

    EXPECT_EQ(Columns(temporary, QStringLiteral("TableURL")),
              QStringList({"ID", "Type", "Name", "URL", "DateDownload", "URL_Domaine"}));
    EXPECT_EQ(
        Columns(temporary, QStringLiteral("TableData")),
        QStringList({"ID", "Title", "URL", "Description", "URLImage", "MD5", "URLID", "ToDelete", "New", "DatePub"}));
    EXPECT_EQ(Columns(temporary, QStringLiteral("TabIeInfo")), QStringList({"Champs", "Donnees"}));
    // Indexes whose names begin with sqlite_ are left out, as SQLite makes them on its own, so
    // only the named indexes of the schema are compared.
    EXPECT_EQ(Names(temporary,
                    "SELECT name FROM sqlite_schema WHERE type = 'index' AND name NOT LIKE 'sqlite_%' "
                    "ORDER BY name"),
              QStringList({"TabIeInfo_ParChamps", "TableData_ParDelete", "TableData_ParFlux", "TableData_ParFluxDate",
                           "TableData_ParMD5", "TableURL_ParType", "TableURL_ParURL"}));
    // Read through a separate connection, because the WAL journal mode is kept in the database
    // file itself and not only on the store's connection.
    auto connection = temporary.Inspect();
    auto mode = connection->Prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode->Step());
    EXPECT_EQ(mode->ColumnText(0), QStringLiteral("wal"));
}

// In WAL mode NORMAL keeps the file sound through crashes and power loss without a disk sync
// at every commit; the setting belongs to each connection, so each store object has it.
TEST(TDataModuleInit, EveryStoreObjectSyncsTheDiskAtCheckpointsOnly) {
    TemporaryStore temporary;
    const auto creator = temporary.Open();
    const auto opener = temporary.Open();
    constexpr int synchronousNormal = 1;
    for (const TDataModuleBDD* store : {creator.get(), opener.get()}) {
        // Each store is queried through its own connection, because the setting lives on the
        // connection and not in the file.
        auto setting = TDataModuleBDDTestAccess::Connection(*store).Prepare("PRAGMA synchronous");
        ASSERT_TRUE(setting->Step());
        EXPECT_EQ(setting->ColumnInt(0), synchronousNormal);
    }
}

TEST(TDataModuleInit, AnotherInitOnACompleteFileAddsNothing) {
    TemporaryStore temporary;
    auto first = temporary.Open();
    const int userFeed =
        first->AddFeed(FeedType::User, QStringLiteral("Mon flux"), QStringLiteral("https://example.org/rss"));
    // The schema text is captured after the first Init and a user feed have been added. A second
    // Init must leave it unchanged and keep all three feeds: the two built-in ones and the user
    // feed.
    const QStringList schema = Names(temporary, "SELECT sql FROM sqlite_schema ORDER BY name");

    auto second = temporary.Open();

    EXPECT_EQ(Names(temporary, "SELECT sql FROM sqlite_schema ORDER BY name"), schema);
    EXPECT_EQ(second->GetFeedNames(FeedType::Any).size(), 3u);
    EXPECT_EQ(second->GetFeedURL(userFeed), QStringLiteral("https://example.org/rss"));
}

// One case per table: the statement that removes the table, and the rows expected in each table
// after the store is opened again. Dropping TableURL, for example, leaves 2 feed rows, because
// only the built-in feeds come back. The item on feed 1 keeps its row.
struct MissingTableCase {
    const char* table;
    const char* drop;
    int feedsAfter;  // feed rows after the next initialisation
    int itemsAfter;  // item rows after it
    int infoAfter;   // TabIeInfo rows after it
};

// Lets gtest print a case as "missing <table>" in failure output instead of dumping the struct's
// bytes.
void PrintTo(const MissingTableCase& missing, std::ostream* out) {
    *out << "missing " << missing.table;
}

class TDataModuleMissingTable : public ::testing::TestWithParam<MissingTableCase> {};

// The inner block destroys the first store and the inspection connection before the reopening Init
// runs.
TEST_P(TDataModuleMissingTable, IsCreatedAloneAndTheOthersKeepTheirRows) {
    TemporaryStore temporary;
    {
        auto store = temporary.Open();
        store->AddFeed(FeedType::User, QStringLiteral("Mon flux"), QStringLiteral("https://example.org/rss"));
        TInfoNotification item;
        item.SetMD5(QStringLiteral("guid-1"));
        // The item is stored on feed 1, a built-in feed. That way its URLID still matches a feed
        // even after TableURL is rebuilt.
        store->StoreItem(&item, 1);
        auto connection = temporary.Inspect();
        // Gives TabIeInfo one row, so its count tells a kept table (1) from a recreated one (0).
        connection->Execute("INSERT INTO TabIeInfo VALUES ('Version', '1')");
        connection->Execute(GetParam().drop);
    }
    auto store = temporary.Open();
    EXPECT_EQ(temporary.Count("SELECT count(*) FROM TableURL"), GetParam().feedsAfter);
    EXPECT_EQ(temporary.Count("SELECT count(*) FROM TableData"), GetParam().itemsAfter);
    EXPECT_EQ(temporary.Count("SELECT count(*) FROM TabIeInfo"), GetParam().infoAfter);
    // Every surviving item must still point at feed 1, so this count must equal the total number
    // of items.
    EXPECT_EQ(temporary.Count("SELECT count(*) FROM TableData WHERE URLID = 1"), GetParam().itemsAfter);
}

// The name generator makes each instance end with its table name, for example .../TableURL.
INSTANTIATE_TEST_SUITE_P(Tables, TDataModuleMissingTable,
                         ::testing::Values(MissingTableCase{"TableData", "DROP TABLE TableData", 3, 0, 1},
                                           MissingTableCase{"TableURL", "DROP TABLE TableURL", 2, 1, 1},
                                           MissingTableCase{"TabIeInfo", "DROP TABLE TabIeInfo", 3, 1, 0}),
                         [](const auto& info) { return std::string(info.param.table); });

// A plain file stands where a folder of the path should be, so creating the folders must fail. The
// failure message must name the file, and the blocker must remain a plain file.
TEST(TDataModuleInit, FolderThatCannotBeCreatedFailsNamingTheFile) {
    TemporaryStore temporary;
    QFile blocker(temporary.Folder() + QStringLiteral("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString file = temporary.Folder() + QStringLiteral("plain-file/data/BDD.adb");

    const QString message = InitFailure(file);

    EXPECT_THAT(message.toStdString(), HasSubstr(file.toStdString()));
    EXPECT_THAT(message.toStdString(), HasSubstr("Cannot create the folder"));
    EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile());
}

// A text file in place of the store must make Init fail with "not a database" and leave every byte
// as it was.
TEST(TDataModuleInit, FileThatIsNotADatabaseFailsAndIsLeftUnchanged) {
    TemporaryStore temporary;
    const QByteArray content = QByteArray("Ceci n'est pas une base de données.\n").repeated(40);
    QFile file(temporary.File());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    ExpectInitFailsAndLeavesTheFile(temporary.File(), "not a database");
}

TEST(TDataModuleInit, FolderInPlaceOfTheFileFailsNamingTheFile) {
    TemporaryStore temporary;
    // A folder sits exactly at the store's path. The test checks only that the message names that
    // path.
    ASSERT_TRUE(QDir().mkpath(temporary.File()));
    EXPECT_THAT(InitFailure(temporary.File()).toStdString(), HasSubstr(temporary.File().toStdString()));
}

// Makes a file unwritable even for root, through the immutable attribute, while it lives.
class ImmutableFile {
public:
    // Opens the file read-only just to get a descriptor for ioctl. `set` becomes true only if the
    // open and both ioctl calls succeed.
    explicit ImmutableFile(const QString& path) : file(path) {
        if (file.open(QIODevice::ReadOnly))
            set = SetImmutable(true);
    }
    // Clears the attribute only if this object set it, so that the file can be deleted again
    // afterwards.
    ~ImmutableFile() {
        if (set)
            SetImmutable(false);
    }
    bool IsSet() const { return set; }

private:
    // Reads the current flags first, so that only FS_IMMUTABLE_FL changes and every other
    // attribute is written back as it was. Returns false if either ioctl fails.
    bool SetImmutable(bool immutable) {
        int flags = 0;
        if (ioctl(file.handle(), FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        return ioctl(file.handle(), FS_IOC_SETFLAGS, &flags) == 0;
    }

    QFile file;
    bool set = false;
};

TEST(TDataModuleInit, ReadOnlyFileFailsNamingTheFileAndIsLeftUnchanged) {
    TemporaryStore temporary;
    temporary.Open();
    QFile file(temporary.File());
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Root writes to files without write permission; the immutable attribute stops it too.
    ImmutableFile immutable(temporary.File());
    // The test is skipped only when both protections fail, that is, when the file is still
    // writable for this user and the immutable attribute could not be set.
    if (QFileInfo(temporary.File()).isWritable() && !immutable.IsSet())
        GTEST_SKIP() << "this user may write to read-only files and cannot make the file immutable";
    ExpectInitFailsAndLeavesTheFile(temporary.File(), "read-only");
}

// After CloseDatabase, any query must raise an Exception that names the store's file.
TEST(TDataModuleInit, OperationsOnAClosedStoreFailNamingTheFile) {
    TemporaryStore temporary;
    auto store = temporary.Open();
    store->CloseDatabase();
    EXPECT_FALSE(store->IsConnected());
    try {
        store->GetFeedNames(FeedType::Any);
        FAIL() << "a closed store answered";
    } catch (const Exception& failure) {
        EXPECT_THAT(failure.Message.toStdString(), HasSubstr(temporary.File().toStdString()));
    }
}

// Each round, a second store adds one item to feed 1 and closes. The main store must then see poll
// + 1 items; after the third round (poll 2), for example, that is 3. No message may be recorded on
// the way.
TEST(TDataModuleInit, MainStoreStaysUsableWhileOthersComeAndGo) {
    TemporaryStore temporary;
    MessageRecorder messages;
    auto main = temporary.Open();
    for (int poll = 0; poll < 5; ++poll) {
        auto store = temporary.Open();
        TInfoNotification item;
        item.SetMD5(QStringLiteral("guid-%1").arg(poll));
        store->StoreItem(&item, 1);
        store->CloseDatabase();
        EXPECT_EQ(main->GetFeedNotifications(1, -1).size(), static_cast<size_t>(poll + 1));
    }
    EXPECT_EQ(main->GetFeedNames(FeedType::Any).size(), 2u);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('\n').toStdString();
}

// BEGIN IMMEDIATE makes the inspection connection hold the write lock. A busy timeout of 0 makes
// any wait for that lock fail at once, so a successful Init here shows that it only reads a
// complete file. The rollback releases the lock.
TEST(TDataModuleInit, OpeningACompleteStoreTakesNoWriteLock) {
    TemporaryStore temporary;
    temporary.Open();
    auto writer = temporary.Inspect();
    writer->Execute("BEGIN IMMEDIATE");

    TDataModuleBDD store(nullptr, temporary.File());
    store.SetBusyTimeout(0);
    EXPECT_NO_THROW(store.Init());
    EXPECT_EQ(store.GetFeedNames(FeedType::Any).size(), 2u);
    writer->Rollback();
}

// Repeated, as a race shows itself in some rounds only.
TEST(TDataModuleInit, StoresStartingAtOnceOnANewFileCreateEverythingOnce) {
    MessageRecorder messages;
    // Each round uses a fresh file, so that all six threads race to create it from nothing.
    for (int round = 0; round < 100; ++round) {
        TemporaryStore temporary;
        std::vector<std::thread> threads;
        // One slot per thread holds that thread's failure message. A slot left empty means that
        // Open succeeded.
        std::vector<QString> failures(6);
        for (QString& failure : failures) {
            threads.emplace_back([&temporary, &failure] {
                try {
                    temporary.Open();
                } catch (const Exception& raised) {
                    failure = raised.Message;
                }
            });
        }
        for (auto& thread : threads)
            thread.join();

        QString failureTexts;
        for (const QString& failure : failures)
            failureTexts += failure;
        EXPECT_EQ(failureTexts.toStdString(), "") << "round " << round;
        // Exactly two feed rows and three tables: built-in feeds created twice, or a table left
        // missing, would change these counts.
        EXPECT_EQ(temporary.Count("SELECT count(*) FROM TableURL"), 2);
        EXPECT_EQ(temporary.Count("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name LIKE 'Ta%'"), 3);
        // Stops at the first failing round, so a race does not repeat its failures up to 100
        // times.
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('\n').toStdString();
}

// The plan of every statement of `sql` that reads rows of TableData, one line per step.
QStringList ItemTablePlan(SqliteConnection& connection, const std::string& sql) {
    // In the output of EXPLAIN QUERY PLAN, column 3 is the text that describes each step. Only
    // steps that mention TableData are kept.
    auto plan = connection.Prepare("EXPLAIN QUERY PLAN " + sql);
    QStringList steps;
    while (plan->Step()) {
        const QString step = plan->ColumnText(3);
        if (step.contains(QStringLiteral("TableData")))
            steps << step;
    }
    return steps;
}

// The statements of the polls and of the windows find item rows through the feed's indexes
// or the item's number, never through a scan or the delete-flag index, so that what they
// cost does not grow with the other feeds' items.
TEST(TDataModulePlans, ItemRowsAreFoundByTheirFeedOrTheirNumber) {
    TemporaryStore temporary;
    auto store = temporary.Open();
    const QString url = QStringLiteral("https://example.org/rss");
    const int feed = store->AddFeed(FeedType::User, QStringLiteral("Flux"), url);
    TInfoNotification item;
    item.SetMD5(QStringLiteral("guid"));
    // The calls below exercise every statement the store prepares for polls and windows, so that
    // each is recorded on the store's connection.
    store->FlagItemsToDelete(feed);
    store->StoreItem(&item, feed);
    store->StoreItem(&item, feed);
    store->DeleteFlaggedItems(feed);
    store->TakeNewNotification(feed);
    store->SetFeedDownloadDate(feed);
    store->SetFeedDomain(feed, url);
    store->GetFeedDownloadDate(url);
    store->GetFeedURLs(FeedType::User);
    store->GetFeedNames(FeedType::Any);
    store->SetNotificationRead(store->GetFeedNotifications(feed, 10).at(0)->GetID());
    store->DeleteFeed(feed);

    auto inspector = temporary.Inspect();
    QStringList costly;
    int itemStatements = 0;
    // Each SQL text the store's connection has prepared is planned again on a separate connection.
    for (const std::string& sql : TDataModuleBDDTestAccess::Connection(*store).PreparedTexts()) {
        for (const QString& step : ItemTablePlan(*inspector, sql)) {
            ++itemStatements;
            // A step is costly if it is not a SEARCH (a scan, for instance) or if it goes through
            // an index whose name holds ParDelete.
            if (!step.startsWith(QStringLiteral("SEARCH")) || step.contains(QStringLiteral("ParDelete")))
                costly << QString::fromStdString(sql) + QStringLiteral(" -> ") + step;
        }
    }
    // At least eight TableData steps must be planned, so the test cannot pass just because few
    // statements were recorded.
    EXPECT_GE(itemStatements, 8);
    EXPECT_TRUE(costly.isEmpty()) << costly.join('\n').toStdString();
}

}  // namespace
