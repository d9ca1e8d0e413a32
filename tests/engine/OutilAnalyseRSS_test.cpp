/*
 * Tests how feed addresses are split into host and path, and how a TAnalyseRSS analyser is set up
 * over a fresh data folder. Each fixture test gets its own QTemporaryDir, so the store file, the
 * built-in feeds and the temporary file name are made anew every time. The notification tests fill
 * the analyser's list directly, then read it back through its getters before and after handing it
 * over.
 */
#include "OutilAnalyseRSS.h"
#include "Exception.h"
#include "HttpClient.h"
#include "TDataModule.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

TEST(GetUrl, CutsTheHostAndThePath) {
    struct Case {
        std::string url;
        std::string host;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"http://journal.example/blog/feed/rss2", "journal.example", "/blog/feed/rss2"},
        {"http://journal.example/", "journal.example", ""},
        {"http://journal.example", "", ""},
        {"journal.example/blog/feed", "", ""},
        {"http://journal.example:8080/feed?x=1", "journal.example:8080", "/feed?x=1"},
        {"https://user@journal.example/a/b/", "user@journal.example", "/a/b/"},
        {"http:///feed", "", "/feed"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetUrlHost(c.url), c.host) << c.url;
        EXPECT_EQ(GetUrlPath(c.url), c.path) << c.url;
    }
}

class AnalyserTest : public ::testing::Test {
protected:
    QString DataFolder() const { return folder.path() + "/"; }
    QTemporaryDir folder;
};

TEST_F(AnalyserTest, OpensItsOwnStoreAndNamesItsTemporaryFile) {
    TAnalyseRSS analyser(DataFolder());
    EXPECT_EQ(analyser.DataFolder, DataFolder());
    EXPECT_TRUE(analyser.TempFile.startsWith(DataFolder() + "rss"));
    EXPECT_TRUE(analyser.TempFile.endsWith(".xml"));
    // Skipping the folder and "rss" (3 characters) and chopping ".xml" (4) leaves the suffix
    // alone, which must parse as an unsigned number.
    const QString digits = analyser.TempFile.mid(DataFolder().size() + 3).chopped(4);
    bool isNumber = false;
    digits.toULongLong(&isNumber);
    EXPECT_TRUE(isNumber) << digits.toStdString();
    EXPECT_TRUE(analyser.FeedURL.isEmpty());
    EXPECT_EQ(analyser.GetNotificationCount(), 0);
    ASSERT_TRUE(analyser.HttpClient);
    EXPECT_TRUE(analyser.HttpClient->HandleRedirects());
    EXPECT_EQ(analyser.HttpClient->ReadTimeout(), 0);
    ASSERT_TRUE(analyser.Store);
    EXPECT_TRUE(analyser.Store->IsConnected());
    EXPECT_TRUE(QFile::exists(DataFolder() + "BDD.adb"));
    EXPECT_FALSE(analyser.Store->GetFeedURLs(FeedType::BuiltIn).empty());  // the built-in feeds were added

    // A second analyser in the same folder must not reuse the first one's temporary file name.
    TAnalyseRSS second(DataFolder());
    EXPECT_NE(analyser.TempFile, second.TempFile);
}

TEST_F(AnalyserTest, RaisesWhenTheStoreCannotBeOpened) {
    // A plain file stands where the data folder should be, so the store cannot be opened and the
    // constructor raises Exception.
    QFile blocker(folder.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(TAnalyseRSS(folder.filePath("not-a-folder") + "/"), Exception);
}

TEST_F(AnalyserTest, HandsOutAndTakesOverItsNotifications) {
    TAnalyseRSS analyser(DataFolder());
    analyser.Notifications.push_back(std::make_unique<TInfoNotification>());
    // A null entry counts toward the total, but GetNotification gives nullptr for it, as it does
    // for indexes out of range.
    analyser.Notifications.push_back(nullptr);
    analyser.Notifications.push_back(std::make_unique<TInfoNotification>());
    analyser.Notifications[2]->SetTitle("troisième");
    EXPECT_EQ(analyser.GetNotificationCount(), 3);
    EXPECT_EQ(analyser.GetNotification(-1), nullptr);
    EXPECT_EQ(analyser.GetNotification(3), nullptr);
    EXPECT_EQ(analyser.GetNotification(1), nullptr);
    ASSERT_NE(analyser.GetNotification(2), nullptr);
    EXPECT_EQ(analyser.GetNotification(2)->GetTitle(), "troisième");

    // TakeNotifications moves the whole list out, null entries included, and leaves the analyser
    // with none.
    TNotificationList taken = analyser.TakeNotifications();
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[2]->GetTitle(), "troisième");
    EXPECT_EQ(analyser.GetNotificationCount(), 0);

    analyser.Notifications.push_back(nullptr);
    analyser.Notifications.push_back(std::make_unique<TInfoNotification>());
    // Clearing also copes with a list that holds null entries.
    analyser.ClearNotifications();
    EXPECT_EQ(analyser.GetNotificationCount(), 0);
}
