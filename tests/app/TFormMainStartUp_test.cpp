#include "FeedSite.h"
#include "FileContent.h"
#include "NotifierUnderTest.h"
#include "SqliteConnection.h"
#include "TFormNotif.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

namespace {

const QDateTime newest = QDateTime::currentDateTime().addDays(-3);

TEST(StartUp, FirstStartMakesTheDataFolderAndStoreAndLeavesThePopupHiddenAndEmpty) {
    NotifierUnderTest notifier;
    TFormMain& form = notifier.Form();
    EXPECT_TRUE(QFileInfo(notifier.DataFolder()).isDir());
    EXPECT_TRUE(QFile::exists(notifier.DataFolder() + QStringLiteral("BDD.adb")));
    ASSERT_NE(DataModuleBDD, nullptr);
    EXPECT_EQ(DataModuleBDD->GetFeedURLs(FeedType::Any),
              (TFeedMap{{1, BuiltInFeedURLNews()}, {2, BuiltInFeedURLLignees()}}));
    ASSERT_NE(FormNotif, nullptr);
    EXPECT_FALSE(FormNotif->isVisible());
    EXPECT_EQ(FormNotif->GetCount(), 0);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.ChkLanceAuto->isChecked());
    EXPECT_EQ(form.ComboxFeed->currentIndex(), 0);
    EXPECT_EQ(form.AdvSmoothListBox->count(), 2);
    EXPECT_TRUE(notifier.WaitForStartPolls());
}

TEST(StartUp, BothFeedGroupsArePolledAtOnce) {
    FeedSite site;
    site.SetFeed("maison", Rss2Document(site.Url("maison"), SampleItems(QStringLiteral("Maison"), 2, newest)));
    site.SetFeed("autre", Rss2Document(site.Url("autre"), SampleItems(QStringLiteral("Autre"), 2, newest)));
    // A feed of the built-in group on the loopback site, beside the two built-in ones.
    NotifierUnderTest notifier({{QStringLiteral("Autre"), site.Url("autre")}}, [&](const NotifierUnderTest& n) {
        n.AddFeeds(FeedType::BuiltIn, {{QStringLiteral("Maison"), site.Url("maison")}});
    });
    ASSERT_TRUE(notifier.WaitForStartPolls());
    EXPECT_EQ(site.Downloads("maison"), 1);
    EXPECT_EQ(site.Downloads("autre"), 1);
}

TEST(StartUp, LeftoverInstallerIsDeletedAndTheAutostartBoxMirrorsTheEntry) {
    for (bool leftover : {true, false}) {
        // The folders are made before the window starts: place the leftovers there first.
        auto notifier =
            std::make_unique<NotifierUnderTest>(NotifierUnderTest::FeedList{}, [&](const NotifierUnderTest& n) {
                QDir().mkpath(n.DataFolder());
                QDir().mkpath(QFileInfo(n.AutostartEntry()).path());
                if (leftover) {
                    WriteFileContent(n.DataFolder() + QStringLiteral("update.exe"), "ancien");
                    WriteFileContent(n.AutostartEntry(), "[Desktop Entry]\nExec=ailleurs\n");
                }
            });
        EXPECT_FALSE(QFile::exists(notifier->DataFolder() + QStringLiteral("update.exe")));
        EXPECT_EQ(notifier->Form().ChkLanceAuto->isChecked(), leftover);
        if (leftover) {
            EXPECT_EQ(ReadFileContent(notifier->AutostartEntry()), QByteArray("[Desktop Entry]\nExec=ailleurs\n"));
        }
        EXPECT_TRUE(notifier->WaitForStartPolls());
    }
}

// What a killed run leaves in the data folder: the feed files of unfinished polls and the
// private copy an installer ran from. Files that merely look alike stay, and so do links of
// those names and what they point to.
TEST(StartUp, LeftoversOfAKilledRunAreRemovedAndOtherFilesKept) {
    const QStringList removed = {QStringLiteral("rss8123456789012.xml"), QStringLiteral("rss0.xml"),
                                 QStringLiteral("installer-Ab12Cd/update.exe")};
    const QStringList kept = {QStringLiteral("rss.xml"),
                              QStringLiteral("rssabc.xml"),
                              QStringLiteral("rss12.xml.bak"),
                              QStringLiteral("myrss1.xml"),
                              QStringLiteral("rss 1.xml"),
                              QStringLiteral("notes.xml"),
                              QStringLiteral("installer-backup/notes.txt")};
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath(QStringLiteral("précieux.xml"));
    WriteFileContent(outsideFile, "<rss/>");
    const QStringList links = {QStringLiteral("rss7.xml"), QStringLiteral("installer-Lk12Mn")};
    NotifierUnderTest notifier(NotifierUnderTest::FeedList{}, [&](const NotifierUnderTest& n) {
        for (const QString& name : removed + kept) {
            QDir().mkpath(QFileInfo(n.DataFolder() + name).path());
            WriteFileContent(n.DataFolder() + name, "<rss/>");
        }
        // The copy folder as the installer's start makes it, the look-alike as a user would.
        QFile::setPermissions(n.DataFolder() + QStringLiteral("installer-Ab12Cd"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(n.DataFolder() + QStringLiteral("installer-backup"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        QFile::link(outsideFile, n.DataFolder() + links[0]);
        QFile::link(outside.path(), n.DataFolder() + links[1]);
    });
    for (const QString& name : removed)
        EXPECT_FALSE(QFile::exists(notifier.DataFolder() + name)) << name.toStdString();
    EXPECT_FALSE(QFile::exists(notifier.DataFolder() + QStringLiteral("installer-Ab12Cd")));
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(notifier.DataFolder() + name)) << name.toStdString();
    for (const QString& name : links)
        EXPECT_TRUE(QFileInfo(notifier.DataFolder() + name).isSymLink()) << name.toStdString();
    EXPECT_EQ(ReadFileContent(outsideFile), QByteArray("<rss/>"));
    EXPECT_TRUE(notifier.WaitForStartPolls());
}

// A store whose feeds' names cannot be read (the column computes an integer overflow): the
// start-up sequence stops at the feed selector, after the first polls began and before the
// pop-up window was made.
void DropFeedNames(const NotifierUnderTest& notifier) {
    notifier.AddFeeds(FeedType::User, {});
    SqliteConnection connection(notifier.DataFolder() + QStringLiteral("BDD.adb"), false);
    connection.Execute("ALTER TABLE TableURL DROP COLUMN Name");
    connection.Execute(
        "ALTER TABLE TableURL ADD COLUMN Name VARCHAR(30) GENERATED ALWAYS AS (abs(-9223372036854775807 - 1)) VIRTUAL");
}

// In a process of its own: a crash there fails the test instead of ending the test program.
TEST(StartUpDeathTest, AWindowWhoseStartStoppedBeforeThePopupGoesOnAsWithAnEmptyHiddenPopup) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FeedSite site;
            site.SetFeed("un", Rss2Document(site.Url("un"), SampleItems(QStringLiteral("Un"), 2, newest)));
            NotifierUnderTest notifier({{QStringLiteral("Un"), site.Url("un")}}, DropFeedNames);
            TFormMain& form = notifier.Form();
            EXPECT_EQ(FormNotif, nullptr);
            // The end handlers of the start's polls (one with a new item) and check run.
            EXPECT_TRUE(notifier.WaitForStartPolls());
            EXPECT_EQ(site.Downloads("un"), 1);
            form.NotifRead();
            form.PageControl->setCurrentWidget(form.TSParam);
            form.TrayIconClick();
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.PageControl->currentWidget(), form.TSNotif);
            std::fflush(nullptr);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
