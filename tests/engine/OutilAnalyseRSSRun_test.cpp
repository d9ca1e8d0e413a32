#include "Compression.h"
#include "Exception.h"
#include "HostileAnswers.h"
#include "HttpClient.h"
#include "LoopbackServer.h"
#include "MessageRecorder.h"
#include "OutilAnalyseRSS.h"
#include "TDataModuleBDDTestAccess.h"
#include "TemporaryStore.h"
#include "XmlDocument.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>

namespace {

using httplib::Request;
using httplib::Response;

struct Item {
    std::string id;
    int minute;  // of its publication date: a later minute is a newer item
};

std::string Rss(const std::vector<Item>& items) {
    std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel>"
        "<title>Flux</title><link>http://site.example/</link>";
    for (const Item& item : items)
        document += "<item><title>Titre " + item.id + "</title><link>http://site.example/" + item.id + "</link><guid>" +
                    item.id + "</guid><description>Texte de l'article " + item.id +
                    ", assez long pour passer la limite de mille vingt-quatre octets une fois repris.</description>"
                    "<pubDate>Tue, 05 Mar 2024 10:" +
                    std::to_string(10 + item.minute) + ":00 +0000</pubDate></item>";
    return document + "</channel></rss>";
}

std::string HttpDate(const QDateTime& value) {
    return QLocale::c().toString(value.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toStdString();
}

// What the site answers at one path.
struct Page {
    int status = 200;
    std::string body;
    // Empty: no Last-Modified header.
    std::string lastModified = HttpDate(QDateTime::currentDateTimeUtc().addDays(1));
    int headStatus = 200;
    bool stallOnGet = false;
    // The body sent two bytes a second.
    bool trickleOnGet = false;
    bool endlessOnGet = false;
    // "gzip": the body is sent compressed.
    std::string contentEncoding{};
};

// The limits of the analysers under test: short enough that a hostile server costs a test
// little time.
TransferLimits ShortLimits() {
    TransferLimits limits;
    limits.ConnectTimeoutMilliseconds = 2000;
    limits.StallTimeoutSeconds = 1;
    limits.TotalTimeoutMilliseconds = 3000;
    limits.MaximumBodyBytes = qint64{4} * 1024 * 1024;
    return limits;
}

// An analyser on the data folder whose client keeps within ShortLimits.
std::unique_ptr<TAnalyseRSS> Analyser(const QString& dataFolder) {
    auto analyser = std::make_unique<TAnalyseRSS>(dataFolder);
    analyser->HttpClient->SetLimits(ShortLimits());
    return analyser;
}

class AnalyseFeedsTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Server().Get("/moved", [](const Request&, Response& response) { response.set_redirect("/target"); });
        server.Server().Get(R"(/.*)", [this](const Request& request, Response& response) { Serve(request, response); });
        server.Start();
        store = temporary.Open();
    }
    void Serve(const Request& request, Response& response) {
        Page page;
        {
            std::lock_guard lock(mutex);
            if (request.method == "GET" && onGet)
                std::exchange(onGet, nullptr)();
            const auto found = pages.find(request.path);
            if (found == pages.end()) {
                response.status = 404;
                return;
            }
            page = found->second;
        }
        if (!page.lastModified.empty())
            response.set_header("Last-Modified", page.lastModified);
        if (request.method == "HEAD" && page.headStatus != 200) {
            response.status = page.headStatus;
            return;
        }
        if (request.method == "GET" && page.trickleOnGet) {
            AnswerTrickling(server, response, page.body);
            return;
        }
        if (request.method == "GET" && !page.contentEncoding.empty()) {
            response.set_header("Content-Encoding", page.contentEncoding);
            response.set_content(Gzip(QByteArray::fromStdString(page.body)).toStdString(), "application/rss+xml");
            return;
        }
        if (request.method == "GET" && page.endlessOnGet) {
            AnswerAtLength(response, std::string(std::size_t{64} * 1024, ' '), 64LL * 1024 * 1024,
                           "application/rss+xml");
            return;
        }
        if (request.method == "GET" && page.stallOnGet) {
            response.set_chunked_content_provider("application/rss+xml", [this](size_t, httplib::DataSink& sink) {
                sink.write("<?xml version=\"1.0\"?><rss>", 26);
                server.WaitUntilStopping(std::chrono::seconds(20));
                return false;
            });
            return;
        }
        response.status = page.status;
        response.set_content(page.body, "application/rss+xml");
    }

    void Publish(const std::string& path, Page page) {
        std::lock_guard lock(mutex);
        pages[path] = std::move(page);
    }
    void Publish(const std::string& path, const std::vector<Item>& items) { Publish(path, Page{200, Rss(items)}); }

    // A user's feed with the given ID.
    void AddFeed(int id, const QString& url) {
        const QString sql = QStringLiteral(
                                "INSERT INTO TableURL (ID, Type, Name, URL, DateDownload, URL_Domaine) "
                                "VALUES (%1, %3, 'Flux %1', '%2', 0, '')")
                                .arg(id)
                                .arg(url)
                                .arg(FeedType::User);
        temporary.Inspect()->Execute(sql.toUtf8().constData());
    }

    // A poll by an analyser that `prepare` may set up first.
    std::unique_ptr<TAnalyseRSS> Poll(int type, int id = -1, const std::function<void(TAnalyseRSS&)>& prepare = {}) {
        auto analyser = Analyser(temporary.Folder());
        analyser->ClearNotifications();
        analyser->FeedType = type;
        analyser->FeedID = id;
        if (prepare)
            prepare(*analyser);
        analyser->AnalyseFeeds();
        return analyser;
    }

    int Count(const QString& sql) const { return temporary.Count(sql.toUtf8().constData()); }
    int ItemCount(int feed) const {
        return Count(QStringLiteral("SELECT COUNT(*) FROM TableData WHERE URLID = %1").arg(feed));
    }
    int FlaggedCount(int feed) const {
        return Count(QStringLiteral("SELECT COUNT(*) FROM TableData WHERE URLID = %1 AND ToDelete = 1").arg(feed));
    }
    // Titles of the entries of a poll, "-" for an empty entry.
    static std::vector<std::string> Titles(const TAnalyseRSS& analyser) {
        std::vector<std::string> titles;
        for (int index = 0; index < analyser.GetNotificationCount(); ++index) {
            const TInfoNotification* record = analyser.GetNotification(index);
            titles.push_back(record != nullptr ? record->GetTitle().toStdString() : "-");
        }
        return titles;
    }
    bool TempFileLeft() const {
        return !QDir(temporary.Folder()).entryList({QStringLiteral("rss*.xml*")}, QDir::Files).isEmpty();
    }

    // Called once, at the next GET request.
    void OnNextGet(std::function<void()> action) {
        std::lock_guard lock(mutex);
        onGet = std::move(action);
    }

    std::function<void()> onGet;
    LoopbackServer server;
    std::mutex mutex;
    std::map<std::string, Page> pages;
    TemporaryStore temporary;
    std::unique_ptr<TDataModuleBDD> store;
};

TEST_F(AnalyseFeedsTest, FeedsArePolledInAscendingIdWithOneEntryEach) {
    Publish("/a", {{"a1", 1}});
    Publish("/b", {{"b1", 1}});
    Publish("/c", std::vector<Item>{});
    AddFeed(7, server.Url("/a"));
    AddFeed(3, server.Url("/c"));
    AddFeed(5, server.Url("/b"));
    const auto analyser = Poll(FeedType::User);
    EXPECT_EQ(server.Requests(),
              (std::vector<std::string>{"HEAD /c", "GET /c", "HEAD /b", "GET /b", "HEAD /a", "GET /a"}));
    EXPECT_EQ(Titles(*analyser), (std::vector<std::string>{"-", "Titre b1", "Titre a1"}));
    EXPECT_EQ(analyser->FeedID, 7);
    EXPECT_EQ(analyser->FeedURL, server.Url("/a"));
    EXPECT_FALSE(TempFileLeft());
}

TEST_F(AnalyseFeedsTest, NothingIsPolledWithoutAFeed) {
    EXPECT_TRUE(Poll(FeedType::User)->Notifications.empty());
    const auto none = Poll(FeedType::User);
    EXPECT_EQ(none->FeedID, -1);
    EXPECT_TRUE(none->FeedURL.isEmpty());
    for (const int id : {-1, 99}) {
        const auto one = Poll(FeedType::Any, id);
        EXPECT_TRUE(one->Notifications.empty());
        EXPECT_TRUE(one->FeedURL.isEmpty());
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(AnalyseFeedsTest, OneFeedIsPolledByItsId) {
    Publish("/a", {{"a1", 1}});
    Publish("/b", {{"b1", 1}});
    AddFeed(3, server.Url("/a"));
    AddFeed(4, server.Url("/b"));
    const auto analyser = Poll(FeedType::Any, 4);
    EXPECT_EQ(Titles(*analyser), std::vector<std::string>{"Titre b1"});
    EXPECT_EQ(analyser->FeedID, 4);
    EXPECT_EQ(analyser->FeedURL, server.Url("/b"));
    EXPECT_EQ(ItemCount(3), 0);
}

// A link put in place of the feed file between two feeds is replaced, never written through:
// the file it points to keeps its bytes, and the second feed is read from what was served.
TEST_F(AnalyseFeedsTest, ALinkPlantedAtTheFeedFileBetweenTwoFeedsIsNotWrittenThrough) {
    Publish("/a", {{"a1", 1}});
    Publish("/b", {{"b1", 1}});
    AddFeed(3, server.Url("/a"));
    AddFeed(5, server.Url("/b"));
    const QString victim = temporary.Folder() + QStringLiteral("victime.txt");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("contenu de la victime");
    }
    QString feedFile;
    bool planted = false;
    // At the second feed's request, after the first feed's file was written: the server's
    // lock is held here, so the next action is set directly.
    OnNextGet([&] {
        onGet = [&] {
            QFile::remove(feedFile);
            planted = QFile::link(victim, feedFile);
        };
    });
    const auto analyser = Poll(FeedType::User, -1, [&](TAnalyseRSS& poller) { feedFile = poller.TempFile; });
    ASSERT_TRUE(planted);
    EXPECT_EQ(Titles(*analyser), (std::vector<std::string>{"Titre a1", "Titre b1"}));
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "contenu de la victime");
    EXPECT_FALSE(TempFileLeft());
}

TEST_F(AnalyseFeedsTest, TheChangeTestComparesLastModifiedWithTheDownloadDate) {
    const QString url = server.Url("/feed");
    AddFeed(3, url);
    store->SetFeedDownloadDate(3);
    const QDateTime downloaded = store->GetFeedDownloadDate(url).ToQDateTime();
    // The stored date to the whole second, so that an HTTP date can equal it.
    temporary.Inspect()->Execute(
        QStringLiteral("UPDATE TableURL SET DateDownload = %1 WHERE ID = 3")
            .arg(TDateTime::FromQDateTime(downloaded.addMSecs(-downloaded.time().msec())).Value(), 0, 'g', 17)
            .toUtf8()
            .constData());
    const QDateTime stored = store->GetFeedDownloadDate(url).ToQDateTime();
    struct Case {
        const char* name;
        std::string lastModified;
        int headStatus;
        bool changed;
    };
    const Case cases[] = {
        {"later", HttpDate(stored.addSecs(1)), 200, true},
        {"equal", HttpDate(stored), 200, false},
        {"earlier", HttpDate(stored.addSecs(-3600)), 200, false},
        {"missing", "", 200, false},
        {"HEAD 404", "", 404, true},
        {"HEAD 405", "", 405, true},
    };
    TAnalyseRSS analyser(temporary.Folder());
    for (const Case& test : cases) {
        Page page;
        page.lastModified = test.lastModified;
        page.headStatus = test.headStatus;
        Publish("/feed", page);
        EXPECT_EQ(analyser.FeedHasChanged(url), test.changed) << test.name;
    }
    EXPECT_TRUE(analyser.FeedHasChanged(QStringLiteral("http://127.0.0.1:%1/feed").arg(LoopbackServer::ClosedPort())));
    // A feed never downloaded has changed whatever its date.
    AddFeed(4, server.Url("/fresh"));
    Page old;
    old.lastModified = HttpDate(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    Publish("/fresh", old);
    EXPECT_TRUE(analyser.FeedHasChanged(server.Url("/fresh")));
}

// Whether an address is https is decided by its scheme once the spaces around it are dropped,
// as the download and the client decide it.
TEST_F(AnalyseFeedsTest, HttpsAddressesAreAlwaysFetchedWithoutAHead) {
    TAnalyseRSS analyser(temporary.Folder());
    server.ClearRequests();
    for (const char* typed : {"HTTPS://127.0.0.1:1/feed", "hTTps://127.0.0.1:1/feed", " https://127.0.0.1:1/feed",
                              "\t https://127.0.0.1:1/feed \n"})
        EXPECT_TRUE(analyser.FeedHasChanged(typed)) << typed;
    EXPECT_TRUE(server.Requests().empty());
    // An http address whose query names https is an http address: its date is asked for.
    Publish("/feed", Page{});
    const QString queried = server.Url("/feed?next=https://other.example/");
    EXPECT_TRUE(analyser.FeedHasChanged(queried));
    EXPECT_EQ(server.Requests(), std::vector<std::string>{"HEAD /feed?next=https://other.example/"});
}

TEST_F(AnalyseFeedsTest, AnUnchangedFeedKeepsItsItemsAndStillHandsOutANewOne) {
    Publish("/feed", {{"x1", 1}, {"x2", 2}});
    AddFeed(3, server.Url("/feed"));
    EXPECT_EQ(Titles(*Poll(FeedType::User)), std::vector<std::string>{"Titre x2"});
    Page unchanged{200, Rss({})};
    unchanged.lastModified = HttpDate(QDateTime::currentDateTimeUtc().addDays(-1));
    Publish("/feed", unchanged);
    server.ClearRequests();
    EXPECT_EQ(Titles(*Poll(FeedType::User)), std::vector<std::string>{"Titre x1"});
    EXPECT_EQ(server.Requests(), std::vector<std::string>{"HEAD /feed"});
    EXPECT_EQ(ItemCount(3), 2);
    EXPECT_EQ(FlaggedCount(3), 2);
}

// A poll that has nothing to change in the store writes nothing to the file.
TEST_F(AnalyseFeedsTest, APollThatChangesNoRowLeavesTheFileAsItWas) {
    Page page{200, Rss({{"u1", 1}})};
    page.lastModified = HttpDate(QDateTime::currentDateTimeUtc().addDays(-1));
    Publish("/feed", page);
    AddFeed(3, server.Url("/feed"));
    EXPECT_EQ(Titles(*Poll(FeedType::User)), std::vector<std::string>{"Titre u1"});
    EXPECT_EQ(Titles(*Poll(FeedType::User)), std::vector<std::string>{"-"});
    ASSERT_EQ(FlaggedCount(3), 1);
    // Changes committed by other connections move an observer's data version.
    auto observer = temporary.Inspect();
    const auto dataVersion = [&observer] {
        auto query = observer->Prepare("PRAGMA data_version");
        return query->Step() ? query->ColumnInt(0) : -1;
    };
    const int versionBefore = dataVersion();

    EXPECT_EQ(Titles(*Poll(FeedType::User)), std::vector<std::string>{"-"});

    EXPECT_EQ(dataVersion(), versionBefore);
    EXPECT_EQ(FlaggedCount(3), 1);
}

// Opening the store, the change test, the download and the reading of the document come
// before the feed's writes: another user's write lock does not hold them up.
TEST_F(AnalyseFeedsTest, AFeedIsFetchedWhileAnotherConnectionHoldsTheWriteLock) {
    Publish("/feed", {{"w1", 1}});
    AddFeed(3, server.Url("/feed"));
    std::promise<void> fetched;
    OnNextGet([&fetched] { fetched.set_value(); });
    auto writer = temporary.Inspect();
    writer->Execute("BEGIN IMMEDIATE");

    std::unique_ptr<TAnalyseRSS> analyser;
    std::thread poll([&] { analyser = Poll(FeedType::User); });
    const bool fetchedWhileLocked =
        fetched.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    writer->Rollback();
    poll.join();

    EXPECT_TRUE(fetchedWhileLocked);
    EXPECT_EQ(Titles(*analyser), std::vector<std::string>{"Titre w1"});
}

TEST_F(AnalyseFeedsTest, ItemsThatLeaveTheDocumentArePurgedAtTheNextDownload) {
    Publish("/feed", {{"p1", 1}, {"p2", 2}, {"p3", 3}});
    AddFeed(3, server.Url("/feed"));
    Poll(FeedType::User);
    const int keptId = Count("SELECT ID FROM TableData WHERE MD5 = 'p1'");
    Publish("/feed", {{"p1", 1}, {"p3", 3}});
    Poll(FeedType::User);
    EXPECT_EQ(ItemCount(3), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TableData WHERE MD5 = 'p2'"), 0);
    EXPECT_EQ(Count("SELECT ID FROM TableData WHERE MD5 = 'p1'"), keptId);
    EXPECT_EQ(FlaggedCount(3), 0);
    Publish("/feed", std::vector<Item>{});
    Poll(FeedType::User);
    EXPECT_EQ(ItemCount(3), 0);
}

TEST_F(AnalyseFeedsTest, EachPollHandsOutAtMostOneNewItemPerFeed) {
    Publish("/feed", {{"n1", 1}, {"n2", 2}, {"n3", 3}, {"n4", 4}});
    AddFeed(3, server.Url("/feed"));
    EXPECT_EQ(Titles(*Poll(FeedType::User)), std::vector<std::string>{"Titre n4"});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TableData WHERE New = 0"), 1);
    EXPECT_EQ(Titles(*Poll(FeedType::User)), std::vector<std::string>{"Titre n3"});
    EXPECT_EQ(Titles(*Poll(FeedType::User)), std::vector<std::string>{"Titre n2"});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TableData WHERE New = 0"), 3);
}

TEST_F(AnalyseFeedsTest, ABrokenFeedEndsOnlyItsOwnTurn) {
    Publish("/good1", {{"g1", 1}});
    Publish("/broken", {{"k1", 1}, {"k2", 2}});
    Publish("/good2", {{"h1", 1}});
    AddFeed(3, server.Url("/good1"));
    AddFeed(5, server.Url("/broken"));
    AddFeed(7, server.Url("/good2"));
    Poll(FeedType::User);
    const TDateTime firstDownload = store->GetFeedDownloadDate(server.Url("/broken"));
    struct Case {
        const char* name;
        Page page;
    };
    const Case cases[] = {
        {"HTML error page", Page{200, "<html><body><p>Introuvable<br></body></html>"}},
        {"empty body", Page{200, ""}},
        {"cut document", Page{200, Rss({{"k1", 1}, {"k2", 2}, {"k3", 3}}).substr(0, 400)}},
    };
    for (const Case& test : cases) {
        Publish("/broken", test.page);
        Publish("/good2", {{"h1", 1}, {"h2", 2}});
        const auto analyser = Poll(FeedType::User);
        EXPECT_EQ(Titles(*analyser), (std::vector<std::string>{"-", "Titre h2"})) << test.name;
        EXPECT_EQ(ItemCount(5), 2) << test.name;
        EXPECT_GT(store->GetFeedDownloadDate(server.Url("/broken")), firstDownload) << test.name;
        EXPECT_EQ(analyser->FeedID, 7);
        EXPECT_FALSE(TempFileLeft()) << test.name;
        Publish("/good2", {{"h1", 1}});
        Poll(FeedType::User);
    }
}

TEST_F(AnalyseFeedsTest, AFeedThatCannotBeDownloadedIsKeptAndNotStamped) {
    Publish("/feed", {{"s1", 1}});
    AddFeed(3, server.Url("/feed"));
    AddFeed(4, QStringLiteral("http://127.0.0.1:%1/feed").arg(LoopbackServer::ClosedPort()));
    AddFeed(5, QStringLiteral("http://127.0.0.1:%1").arg(server.Port()));
    Poll(FeedType::User);
    Page stalled;
    stalled.stallOnGet = true;
    Publish("/feed", stalled);
    const TDateTime stamped = store->GetFeedDownloadDate(server.Url("/feed"));
    const auto start = std::chrono::steady_clock::now();
    const auto analyser = Poll(FeedType::User);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(analyser->GetNotificationCount(), 3);
    EXPECT_EQ(ItemCount(3), 1);
    EXPECT_EQ(FlaggedCount(3), 1);
    EXPECT_EQ(store->GetFeedDownloadDate(server.Url("/feed")), stamped);
    EXPECT_TRUE(store->GetFeedDownloadDate(QStringLiteral("http://127.0.0.1:%1").arg(server.Port())).IsEmpty());
}

// An error page that happens to be a well-formed document is no document of the feed: it
// purges nothing, so the same articles never come back as new ones.
TEST_F(AnalyseFeedsTest, AnErrorStatusIsAFailedDownloadWhateverItsBody) {
    const QString url = server.Url("/feed");
    Publish("/feed", {{"e1", 1}, {"e2", 2}});
    AddFeed(3, url);
    EXPECT_EQ(Titles(*Poll(FeedType::User)), std::vector<std::string>{"Titre e2"});
    const TDateTime stamped = store->GetFeedDownloadDate(url);
    const int firstId = Count("SELECT MIN(ID) FROM TableData");
    const std::string error = "<?xml version=\"1.0\"?><Error><Code>NoSuchKey</Code><Message>absent</Message></Error>";
    std::vector<std::string> handedOut;
    // 300 and 304 are no redirect that the client follows: their body is no document either.
    for (const int status : {300, 304, 404, 503}) {
        Publish("/feed", Page{status, error});
        for (const std::string& title : Titles(*Poll(FeedType::User)))
            handedOut.push_back(title);
        EXPECT_EQ(ItemCount(3), 2) << status;
        EXPECT_EQ(store->GetFeedDownloadDate(url), stamped) << status;
    }
    Publish("/feed", {{"e1", 1}, {"e2", 2}});
    for (const std::string& title : Titles(*Poll(FeedType::User)))
        handedOut.push_back(title);
    EXPECT_EQ(handedOut, (std::vector<std::string>{"Titre e1", "-", "-", "-", "-"}));
    EXPECT_EQ(Count("SELECT MIN(ID) FROM TableData"), firstId);
    EXPECT_FALSE(TempFileLeft());
}

// Counts the commits on an analyser's connection and refuses the first `refused` of them:
// SQLite then rolls the transaction back, as it does when the disk is full at COMMIT.
struct CommitWatch {
    int refused = 0;
    int seen = 0;

    void Attach(TAnalyseRSS& analyser) {
        const auto onCommit = [](void* watch) {
            CommitWatch& self = *static_cast<CommitWatch*>(watch);
            return ++self.seen <= self.refused ? 1 : 0;
        };
        sqlite3_commit_hook(TDataModuleBDDTestAccess::Connection(*analyser.Store).Handle(), onCommit, this);
    }
};

// Other users of the store see a feed's turn all at once or not at all.
TEST_F(AnalyseFeedsTest, AFeedsTurnIsWrittenByOneCommit) {
    Publish("/feed", {{"o1", 1}, {"o2", 2}, {"o3", 3}});
    AddFeed(3, server.Url("/feed"));
    CommitWatch commits;

    const auto analyser = Poll(FeedType::User, -1, [&commits](TAnalyseRSS& polling) { commits.Attach(polling); });

    EXPECT_EQ(Titles(*analyser), std::vector<std::string>{"Titre o3"});
    EXPECT_EQ(commits.seen, 1);
}

// When the turn's commit fails, nothing of the turn is kept and nothing is handed out: a
// record whose row was rolled back would name a row that does not exist, and its number would
// be given again. The failure is shown like a failed write; the next poll stores the feed and
// hands out its newest item.
TEST_F(AnalyseFeedsTest, ATurnWhoseCommitFailsKeepsNothingAndHandsNothingOut) {
    const QString url = server.Url("/feed");
    Publish("/feed", {{"c1", 1}, {"c2", 2}});
    AddFeed(3, url);
    const MessageRecorder messages;
    CommitWatch commits{1};

    const auto failed = Poll(FeedType::User, -1, [&commits](TAnalyseRSS& polling) { commits.Attach(polling); });

    EXPECT_TRUE(failed->Notifications.empty());
    EXPECT_EQ(messages.Texts().size(), 1);
    EXPECT_EQ(ItemCount(3), 0);
    EXPECT_TRUE(store->GetFeedDownloadDate(url).IsEmpty());
    const auto next = Poll(FeedType::User);
    EXPECT_EQ(Titles(*next), std::vector<std::string>{"Titre c2"});
    EXPECT_EQ(ItemCount(3), 2);
}

// The analyser's connection may grow the file by `pages` pages at most, as on a nearly full
// disk: SQLite then fails with "database or disk is full" and rolls the whole transaction back.
void FillTheDiskAfter(TAnalyseRSS& analyser, int pages) {
    SqliteConnection& connection = TDataModuleBDDTestAccess::Connection(*analyser.Store);
    int pageCount = 0;
    {
        auto query = connection.Prepare("PRAGMA page_count");
        ASSERT_TRUE(query->Step());
        pageCount = query->ColumnInt(0);
    }
    connection.Execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pageCount + pages).toUtf8().constData());
}

// When SQLite rolls the turn's transaction back by itself, the turn writes nothing more: the
// items still in the document that an earlier poll left flagged are not purged (they would
// come back as new items and pop up again), and no item is stored outside the transaction.
TEST_F(AnalyseFeedsTest, ATurnThatSqliteRolledBackWritesNothingMore) {
    const QString url = server.Url("/feed");
    const std::vector<Item> kept{{"v1", 1}, {"v2", 2}, {"v3", 3}};
    Publish("/feed", kept);
    AddFeed(3, url);
    Poll(FeedType::User);
    // As a poll that found the feed unchanged leaves them.
    temporary.Inspect()->Execute("UPDATE TableData SET ToDelete = 1");
    const int keptIds = Count("SELECT sum(ID) FROM TableData");
    std::vector<Item> grown = kept;
    for (int index = 0; index < 200; ++index)
        grown.push_back({"n" + std::to_string(index), 4 + index % 40});
    Publish("/feed", grown);
    const MessageRecorder messages;

    const auto full = Poll(FeedType::User, -1, [](TAnalyseRSS& analyser) { FillTheDiskAfter(analyser, 1); });

    EXPECT_TRUE(full->Notifications.empty());
    EXPECT_EQ(messages.Texts().size(), 1);
    EXPECT_EQ(ItemCount(3), 3);
    EXPECT_EQ(Count("SELECT sum(ID) FROM TableData WHERE MD5 LIKE 'v%'"), keptIds);
    Poll(FeedType::User);
    EXPECT_EQ(ItemCount(3), 203);
    EXPECT_EQ(Count("SELECT sum(ID) FROM TableData WHERE MD5 LIKE 'v%'"), keptIds);
}

// A server that trickles, sends without end or sends a small body that decodes to a huge one
// fails its own feed's turn within the limits; the run goes on with the next feed.
TEST_F(AnalyseFeedsTest, AHostileServerEndsOnlyItsOwnFeedsTurn) {
    const QString hostile = server.Url("/hostile");
    Publish("/hostile", {{"k1", 1}});
    Publish("/good", {{"g1", 1}});
    AddFeed(3, hostile);
    AddFeed(5, server.Url("/good"));
    Poll(FeedType::User);
    const TDateTime stamped = store->GetFeedDownloadDate(hostile);
    // A well-formed document well past the analyser's body limit once decoded.
    const std::string padded =
        Rss({{"k1", 1}, {"k2", 2}}).insert(60, "<!--" + std::string(std::size_t{5} * 1024 * 1024, '.') + "-->");
    struct Case {
        const char* name;
        Page page;
    };
    Case cases[] = {{"trickling", {}}, {"endless", {}}, {"compressed", {}}};
    cases[0].page.body = Rss({{"k1", 1}}).substr(0, 40);
    cases[0].page.trickleOnGet = true;
    cases[1].page.endlessOnGet = true;
    cases[2].page.body = padded;
    cases[2].page.contentEncoding = "gzip";
    int next = 2;
    for (const Case& test : cases) {
        Publish("/hostile", test.page);
        Publish("/good", {{"g1", 1}, {"g" + std::to_string(next), next}});
        EXPECT_EQ(Titles(*Poll(FeedType::User)), (std::vector<std::string>{"-", "Titre g" + std::to_string(next)}))
            << test.name;
        EXPECT_EQ(ItemCount(3), 1) << test.name;
        EXPECT_EQ(store->GetFeedDownloadDate(hostile), stamped) << test.name;
        EXPECT_FALSE(TempFileLeft()) << test.name;
        ++next;
    }
}

// What a user types is fetched as a browser fetches it; another scheme than http or https is
// fetched over HTTP with its host, port and path, and nothing is ever read from a local file.
TEST_F(AnalyseFeedsTest, AddressesAreFetchedAsTyped) {
    QTemporaryDir elsewhere;
    const QString localFile = elsewhere.filePath(QStringLiteral("local.xml"));
    {
        QFile file(localFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(Rss({{"l1", 1}})));
    }
    const QString authority = QStringLiteral("127.0.0.1:%1").arg(server.Port());
    struct Case {
        QString typed;
        std::string servedAt;  // empty: nothing may be fetched
    };
    const Case cases[] = {
        {server.Url("/mes flux/rss.xml?q=a b"), "/mes flux/rss.xml"},
        {QStringLiteral("feed://%1/scheme-feed").arg(authority), "/scheme-feed"},
        {QStringLiteral("Feed://%1/capital-feed").arg(authority), "/capital-feed"},
        {QStringLiteral("file://") + localFile, ""},
    };
    int id = 3;
    for (const Case& test : cases) {
        if (!test.servedAt.empty())
            Publish(test.servedAt, {{"a" + std::to_string(id), 1}});
        AddFeed(id, test.typed);
        server.ClearRequests();
        const auto analyser = Poll(FeedType::Any, id);
        const std::vector<std::string> requests = server.Requests();
        EXPECT_EQ(ItemCount(id), test.servedAt.empty() ? 0 : 1) << test.typed.toStdString();
        EXPECT_EQ(!requests.empty() && requests.back().rfind("GET " + test.servedAt, 0) == 0, !test.servedAt.empty())
            << test.typed.toStdString();
        ++id;
    }
}

// Collects the messages of the poll's logging category while it lives.
class PollLogRecorder {
public:
    explicit PollLogRecorder(const QString& rules) {
        QLoggingCategory::setFilterRules(rules);
        lines().clear();
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            if (QByteArrayView(context.category) == "corvanelle.poll")
                lines().push_back(message);
        });
    }
    ~PollLogRecorder() {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    }
    PollLogRecorder(const PollLogRecorder&) = delete;
    PollLogRecorder& operator=(const PollLogRecorder&) = delete;

    // The lines that name the address.
    static QStringList About(const QString& url) { return lines().filter(url); }
    static QStringList& lines() {
        static QStringList recorded;
        return recorded;
    }

private:
    QtMessageHandler previous;
};

// "Why does this feed never update?": every failure that a poll swallows says why on the
// poll's logging category, which is silent unless switched on.
TEST_F(AnalyseFeedsTest, SwallowedFailuresLeaveATraceOnlyWhenThePollLogIsOn) {
    Page missing{404, "<Error/>"};
    missing.headStatus = 404;
    Publish("/missing", missing);
    Publish("/broken", Page{200, "<rss><channel>"});
    Page unchanged{200, Rss({})};
    unchanged.lastModified = HttpDate(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
    Publish("/unchanged", unchanged);
    const QString refused = QStringLiteral("http://127.0.0.1:%1/feed").arg(LoopbackServer::ClosedPort());
    AddFeed(3, server.Url("/missing"));
    AddFeed(4, server.Url("/broken"));
    AddFeed(5, refused);
    AddFeed(6, server.Url("/unchanged"));
    store->SetFeedDownloadDate(6);
    {
        const PollLogRecorder silent(QString{});
        Poll(FeedType::User);
        EXPECT_TRUE(PollLogRecorder::lines().isEmpty()) << PollLogRecorder::lines().join('\n').toStdString();
    }
    const PollLogRecorder on(QStringLiteral("corvanelle.poll=true"));
    Poll(FeedType::User);
    struct Case {
        QString url;
        QString reason;
    };
    const Case cases[] = {
        {server.Url("/missing"), "404"},
        {server.Url("/broken"), "turn ended"},
        {refused, "download failed"},
        {server.Url("/unchanged"), "not changed"},
    };
    for (const Case& test : cases) {
        const QStringList lines = PollLogRecorder::About(test.url);
        EXPECT_FALSE(lines.filter(test.reason, Qt::CaseInsensitive).isEmpty())
            << test.url.toStdString() << ": " << lines.join('\n').toStdString();
    }
}

TEST_F(AnalyseFeedsTest, RedirectsAreFollowed) {
    Publish("/target", {{"r1", 1}});
    AddFeed(3, server.Url("/moved"));
    EXPECT_EQ(Titles(*Poll(FeedType::User)), std::vector<std::string>{"Titre r1"});
}

// Every public document as one feed of type 2, polled twice: nothing crashes, nothing is
// lost, the documents that are not well-formed are passed over, and the second poll hands
// out the next new item of each feed.
TEST_F(AnalyseFeedsTest, PublicFeedDocumentsArePolledTwiceWithoutLoss) {
    if (!QDir(CORVANELLE_CORPUS_DIR).exists())
        GTEST_SKIP() << "no feed corpus at " << CORVANELLE_CORPUS_DIR;
    QStringList files;
    for (QDirIterator it(CORVANELLE_CORPUS_DIR, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    files.sort();
    ASSERT_FALSE(files.isEmpty());
    std::vector<int> readable;  // feed IDs of the well-formed documents, in ascending ID
    for (int index = 0; index < files.size(); ++index) {
        QFile file(files[index]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        Publish("/corpus/" + std::to_string(index), Page{200, content.toStdString()});
        AddFeed(10 + index, server.Url("/corpus/" + std::to_string(index)));
        try {
            XmlDocument::LoadFromBytes(content, files[index]);
            readable.push_back(10 + index);
        } catch (const Exception&) {
        }
    }
    const auto first = Poll(FeedType::User);
    ASSERT_EQ(first->GetNotificationCount(), static_cast<int>(readable.size()));
    EXPECT_EQ(first->FeedID, 10 + files.size() - 1);
    std::map<int, int> counts;
    for (int index = 0; index < files.size(); ++index)
        counts[10 + index] = ItemCount(10 + index);
    EXPECT_GT(Count("SELECT COUNT(*) FROM TableData"), 0);
    const auto second = Poll(FeedType::User);
    ASSERT_EQ(second->GetNotificationCount(), static_cast<int>(readable.size()));
    for (const auto& [feed, count] : counts)
        EXPECT_EQ(ItemCount(feed), count) << files[feed - 10].toStdString();
    for (std::size_t entry = 0; entry < readable.size(); ++entry) {
        const std::string name = files[readable[entry] - 10].toStdString();
        const int count = counts[readable[entry]];
        const TInfoNotification* before = first->GetNotification(static_cast<int>(entry));
        const TInfoNotification* after = second->GetNotification(static_cast<int>(entry));
        EXPECT_EQ(before != nullptr, count > 0) << name;
        if (count >= 2) {
            ASSERT_NE(after, nullptr) << name;
            EXPECT_NE(after->GetID(), before->GetID()) << name;
        } else {
            EXPECT_EQ(after, nullptr) << name;
        }
    }
}

// The store poller running on a data folder, its standard output read through a pipe. It
// announces each poll with a "poll" line and then reports the numbers of the items it
// handed out, one a line.
class StorePoller {
public:
    explicit StorePoller(const QString& dataFolder) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        readEnd = ends[0];
        const QByteArray folder = dataFolder.toLocal8Bit();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        char program[] = CORVANELLE_STORE_POLLER;
        char* const arguments[] = {program, const_cast<char*>(folder.constData()), nullptr};
        if (posix_spawn(&child, program, &actions, nullptr, arguments, environ) != 0)
            child = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
    }
    ~StorePoller() {
        Kill();
        if (readEnd >= 0)
            close(readEnd);
    }
    StorePoller(const StorePoller&) = delete;
    StorePoller& operator=(const StorePoller&) = delete;

    bool Started() const { return child > 0; }

    // Waits, however long it takes, until the poller has begun its poll number `poll` (from
    // 1); false when it ended before.
    bool WaitForPoll(int poll) {
        while (Lines().count(QStringLiteral("poll")) < poll) {
            if (!ReadSome())
                return false;
        }
        return true;
    }

    // Kills the poller and returns the numbers of the items that it reported as handed out.
    QStringList KillAndCollectHandedOut() {
        Kill();
        while (ReadSome()) {
        }
        QStringList numbers = Lines();
        numbers.removeAll(QStringLiteral("poll"));
        return numbers;
    }

private:
    // The complete lines read so far.
    QStringList Lines() const {
        return QString::fromUtf8(output.left(output.lastIndexOf('\n') + 1))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Reads what the poller wrote; false at the end of its output.
    bool ReadSome() {
        char buffer[4096];
        const ssize_t count = read(readEnd, buffer, sizeof buffer);
        if (count > 0)
            output.append(buffer, count);
        return count > 0 || (count < 0 && errno == EINTR);
    }
    void Kill() {
        if (child <= 0)
            return;
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        child = -1;
    }

    pid_t child = -1;
    int readEnd = -1;
    QByteArray output;
};

// A poller killed at random moments of its polls, again and again, while its feeds change:
// the store file stays sound, every hand-out that was reported stays recorded, and no item is
// handed out twice. The kill's clock starts when the poller announces a poll, its first or,
// in every third round, its second, so that the kills land inside polls and some polls
// complete whatever the load of the machine.
TEST_F(AnalyseFeedsTest, APollerKilledAtAnyMomentLeavesASoundStoreAndHandsNothingOutTwice) {
    constexpr int feeds = 4;
    constexpr int rounds = 30;
    for (int feed = 0; feed < feeds; ++feed)
        AddFeed(3 + feed, server.Url("/killed/" + std::to_string(feed)));
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> killDelayMicroseconds(0, 300000);
    std::vector<QString> handedOut;
    for (int round = 0; round < rounds; ++round) {
        // A window of items that moves on at each round: new items come, old ones are purged.
        std::vector<Item> window;
        for (int index = round * 5; index < round * 5 + 40; ++index)
            window.push_back({"k" + std::to_string(index), index % 50});
        for (int feed = 0; feed < feeds; ++feed)
            Publish("/killed/" + std::to_string(feed), window);
        StorePoller poller(temporary.Folder());
        ASSERT_TRUE(poller.Started());
        ASSERT_TRUE(poller.WaitForPoll(round % 3 == 1 ? 2 : 1)) << "round " << round << ", seed " << seed;
        std::this_thread::sleep_for(std::chrono::microseconds(killDelayMicroseconds(random)));
        for (const QString& line : poller.KillAndCollectHandedOut())
            handedOut.push_back(line);

        auto inspector = temporary.Inspect();
        auto check = inspector->Prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check->Step());
        ASSERT_EQ(check->ColumnText(0).toStdString(), "ok") << "round " << round << ", seed " << seed;
    }
    EXPECT_FALSE(handedOut.empty());
    std::set<QString> distinct;
    for (const QString& id : handedOut) {
        EXPECT_TRUE(distinct.insert(id).second) << "item " << id.toStdString() << " handed out twice, seed " << seed;
        const QString state = QStringLiteral("SELECT coalesce(max(New), 0) FROM TableData WHERE ID = %1").arg(id);
        EXPECT_EQ(Count(state), 0) << "item " << id.toStdString() << ", seed " << seed;
    }
}

// The server answers the items' document at "/feed".
void ServeFeed(LoopbackServer& server, const std::vector<Item>& items) {
    server.Server().Get("/feed", [document = Rss(items)](const Request&, Response& response) {
        response.set_content(document, "application/rss+xml");
    });
}

// One poll of the user's feeds of the store, trusting the secure server's authority.
std::unique_ptr<TAnalyseRSS> PollTrusting(const TemporaryStore& temporary, const LoopbackServer& secure) {
    auto analyser = Analyser(temporary.Folder());
    analyser->HttpClient->SetCaFile(secure.CertificateFile());
    analyser->FeedType = FeedType::User;
    analyser->AnalyseFeeds();
    return analyser;
}

// An https feed is fetched on every poll, without a HEAD, over TLS verified with the test's
// authority; a redirect towards plain HTTP is not followed.
TEST(AnalyseFeedsTls, AnHttpsFeedIsPolledOverVerifiedTlsAndNeverRedirectedToTheClear) {
    LoopbackServer plain;
    ServeFeed(plain, {{"p1", 1}});
    plain.Start();
    LoopbackServer secure(LoopbackServer::Transport::SelfSignedTls);
    ServeFeed(secure, {{"t1", 1}, {"t2", 2}});
    const std::string plainFeed = plain.Url("/feed").toStdString();
    secure.Server().Get("/to-plain", [&](const Request&, Response& response) { response.set_redirect(plainFeed); });
    secure.Start();
    TemporaryStore temporary;
    {
        auto store = temporary.Open();
        store->AddFeed(FeedType::User, "Flux sûr", secure.Url("/feed"));
        store->AddFeed(FeedType::User, "Flux détourné", secure.Url("/to-plain"));
    }
    const auto analyser = PollTrusting(temporary, secure);
    ASSERT_EQ(analyser->GetNotificationCount(), 2);
    ASSERT_NE(analyser->GetNotification(0), nullptr);
    EXPECT_EQ(analyser->GetNotification(0)->GetTitle(), "Titre t2");
    EXPECT_EQ(analyser->GetNotification(1), nullptr);
    EXPECT_EQ(secure.Requests(), (std::vector<std::string>{"GET /feed", "GET /to-plain"}));
    EXPECT_EQ(temporary.Count("SELECT COUNT(*) FROM TableData"), 2);
    EXPECT_TRUE(plain.Requests().empty());
}

// An https address pasted with spaces around it is still https: it is fetched over TLS or not
// at all, never from a plain HTTP server on its port.
TEST(AnalyseFeedsTls, AnHttpsAddressPastedWithSpacesIsFetchedOverTlsOrNotAtAll) {
    LoopbackServer plain;
    ServeFeed(plain, {{"p1", 1}});
    plain.Start();
    LoopbackServer secure(LoopbackServer::Transport::SelfSignedTls);
    ServeFeed(secure, {{"t1", 1}});
    secure.Start();
    TemporaryStore temporary;
    {
        auto store = temporary.Open();
        store->AddFeed(FeedType::User, "Collé devant un serveur en clair",
                       QStringLiteral(" https://127.0.0.1:%1/feed").arg(plain.Port()));
        store->AddFeed(FeedType::User, "Collé entre des blancs",
                       QStringLiteral("\t HTTPS://127.0.0.1:%1/feed \n").arg(secure.Port()));
    }
    PollTrusting(temporary, secure);
    EXPECT_TRUE(plain.Requests().empty());
    EXPECT_EQ(secure.Requests(), std::vector<std::string>{"GET /feed"});
    EXPECT_EQ(temporary.Count("SELECT COUNT(*) FROM TableData"), 1);
    EXPECT_EQ(temporary.Count("SELECT COUNT(*) FROM TableData WHERE MD5 = 't1'"), 1);
}

// An address that reads as https once invisible characters, white space, compatibility forms
// and escapes in its scheme are set aside is fetched over TLS or not at all; one that reads as
// no web address is refused without a request, and its poll says why. Each address is stored
// twice: towards a plain HTTP server, which must never be asked, and towards the TLS server.
TEST(AnalyseFeedsTls, AnAddressThatReadsAsHttpsIsFetchedOverTlsOrNotAtAll) {
    // Each feed's own document at "/feed/<number>", so that each read stores an item of its own.
    const auto serveNumberedFeeds = [](LoopbackServer& server) {
        server.Server().Get(R"(/feed/(\d+))", [](const Request& request, Response& response) {
            response.set_content(Rss({{"t" + request.matches[1].str(), 1}}), "application/rss+xml");
        });
        server.Start();
    };
    LoopbackServer plain;
    serveNumberedFeeds(plain);
    LoopbackServer secure(LoopbackServer::Transport::SelfSignedTls);
    serveNumberedFeeds(secure);
    enum class Outcome { ReadOverTls, Refused };
    struct Case {
        const char16_t* beforeAuthority;
        Outcome outcome;
    };
    const Case cases[] = {
        {u"\u200Ehttps://", Outcome::ReadOverTls},
        {u"\u200Bhttps://", Outcome::ReadOverTls},
        {u"ht\u200Ctps://", Outcome::ReadOverTls},
        {u"https\u2060://", Outcome::ReadOverTls},
        {u"h\u00ADttps://", Outcome::ReadOverTls},
        {u"\u202Ehttps://", Outcome::ReadOverTls},
        {u"\u180Ehttps://", Outcome::ReadOverTls},
        {u"htt\uFEFFps://", Outcome::ReadOverTls},
        {u"\uFF48\uFF54\uFF54\uFF50\uFF53://", Outcome::ReadOverTls},
        {u"HTTPS\uFF1A//", Outcome::ReadOverTls},
        {u"https ://", Outcome::ReadOverTls},
        {u"https\t://", Outcome::ReadOverTls},
        {u"feed:https://", Outcome::ReadOverTls},
        {u"Feed:HTTPS://", Outcome::ReadOverTls},
        {u"feed://https://", Outcome::ReadOverTls},
        {u"%68ttps://", Outcome::ReadOverTls},
        {u"%E2%80%8Bhttps://", Outcome::ReadOverTls},
        {u"x https://", Outcome::Refused},
        {u"\u202Esptth://", Outcome::Refused},
        {u"https:\u200B//", Outcome::Refused},
        {u"https: //", Outcome::Refused},
        {u"feed:https:\u200B//", Outcome::Refused},
        {u"feed\u200B://", Outcome::Refused},
    };
    const PollLogRecorder log(QStringLiteral("corvanelle.poll=true"));
    TemporaryStore temporary;
    std::map<int, const Case*> feedsOnTheTlsServer;
    std::vector<std::string> expectedOverTls;
    {
        auto store = temporary.Open();
        for (const Case& test : cases)
            for (const LoopbackServer* server : {&plain, &secure}) {
                const std::string path = "/feed/" + std::to_string(&test - cases);
                const QString url = QString::fromUtf16(test.beforeAuthority) +
                                    QStringLiteral("127.0.0.1:%1").arg(server->Port()) + QString::fromStdString(path);
                const int id = store->AddFeed(FeedType::User, "Flux", url);
                if (server == &secure) {
                    feedsOnTheTlsServer[id] = &test;
                    if (test.outcome == Outcome::ReadOverTls)
                        expectedOverTls.push_back("GET " + path);
                }
            }
    }
    PollTrusting(temporary, secure);
    EXPECT_EQ(plain.Requests(), std::vector<std::string>{});
    EXPECT_EQ(secure.Requests(), expectedOverTls);
    for (const auto& [id, test] : feedsOnTheTlsServer) {
        const QString typed = QString::fromUtf16(test->beforeAuthority);
        const QString items = QStringLiteral("SELECT COUNT(*) FROM TableData WHERE URLID = %1").arg(id);
        EXPECT_EQ(temporary.Count(items.toUtf8().constData()), test->outcome == Outcome::ReadOverTls ? 1 : 0)
            << typed.toStdString();
        if (test->outcome == Outcome::Refused) {
            EXPECT_FALSE(PollLogRecorder::About(typed).filter(QStringLiteral("download failed")).isEmpty())
                << typed.toStdString();
        }
    }
}

TEST(AnalyseFeedsTls, AFeedWhoseCertificateIsNotTrustedIsKeptAndNeverFetchedInTheClear) {
    LoopbackServer secure(LoopbackServer::Transport::SelfSignedTls);
    ServeFeed(secure, {{"t1", 1}});
    secure.Start();
    TemporaryStore temporary;
    const QString url = secure.Url("/feed");
    {
        auto store = temporary.Open();
        store->AddFeed(FeedType::User, "Flux sûr", url);
    }
    TAnalyseRSS analyser(temporary.Folder());
    analyser.FeedType = FeedType::User;
    analyser.AnalyseFeeds();
    EXPECT_EQ(analyser.GetNotificationCount(), 1);
    EXPECT_EQ(analyser.GetNotification(0), nullptr);
    EXPECT_EQ(temporary.Count("SELECT COUNT(*) FROM TableData"), 0);
    EXPECT_TRUE(secure.Requests().empty());
}

}  // namespace
