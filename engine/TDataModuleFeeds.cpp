// The store's operations on the feed table TableURL.
#include "SqliteConnection.h"
#include "TDataModule.h"

#include <vector>

namespace {

struct BuiltInFeed {
    QString name;
    QString url;
};

}  // namespace

int TDataModuleBDD::FindFeedRowByURL(const QString& url, TDateTime* downloadDate) {
    auto query = Connection().Prepare("SELECT ID, DateDownload FROM TableURL WHERE URL = ?1 ORDER BY ID LIMIT 1");
    query->Bind(1, url);
    if (!query->Step())
        return -1;
    if (downloadDate)
        *downloadDate = TDateTime(query->ColumnDouble(1));
    return query->ColumnInt(0);
}

int TDataModuleBDD::FindFeedByURL(const QString& url) {
    return FindFeedRowByURL(url, nullptr);
}

TDateTime TDataModuleBDD::GetFeedDownloadDate(const QString& url) {
    TDateTime downloadDate;
    FindFeedRowByURL(url, &downloadDate);
    return downloadDate;
}

QString TDataModuleBDD::GetFeedURL(int feedId) {
    auto query = Connection().Prepare("SELECT URL FROM TableURL WHERE ID = ?1");
    query->Bind(1, feedId);
    return query->Step() ? query->ColumnText(0) : QString();
}

QString TDataModuleBDD::GetFeedDomain(int feedId) {
    auto query = Connection().Prepare("SELECT URL_Domaine FROM TableURL WHERE ID = ?1");
    query->Bind(1, feedId);
    return query->Step() ? query->ColumnText(0) : QString();
}

int TDataModuleBDD::AddFeed(int type, const QString& name, const QString& url) {
    auto query = Connection().Prepare("INSERT INTO TableURL (Type, Name, URL) VALUES (?1, ?2, ?3)");
    query->Bind(1, type).Bind(2, name).Bind(3, url);
    // A failed insert has no row: -1 names no feed, where the number of a row that was
    // never written could later name another feed.
    int feedId = -1;
    GuardedWrite([&] {
        query->Run();
        feedId = Connection().LastInsertId();
    });
    return feedId;
}

void TDataModuleBDD::AddDefaultFeeds() {
    const BuiltInFeed builtInFeeds[] = {
        {QStringLiteral("Actualités de Corvanelle"), BuiltInFeedURLNews()},
        {QStringLiteral("Journal des lignées"), BuiltInFeedURLLignees()},
    };
    const auto missingFeeds = [&] {
        std::vector<BuiltInFeed> missing;
        for (const BuiltInFeed& feed : builtInFeeds) {
            if (FindFeedByURL(feed.url) == -1)
                missing.push_back(feed);
        }
        return missing;
    };
    // A store that holds them is only read, so that opening it waits for no other user's writes.
    if (missingFeeds().empty())
        return;
    // Look-up and insert in one transaction, so that store objects starting at once add
    // each built-in feed once.
    FeedWriteTransaction transaction(*this);
    for (const BuiltInFeed& feed : missingFeeds())
        AddFeed(FeedType::BuiltIn, feed.name, feed.url);
    transaction.Commit();
}

TFeedMap TDataModuleBDD::GetFeedColumn(int type, bool names) {
    const char* sql = names ? "SELECT ID, Name FROM TableURL WHERE ?1 = ?2 OR Type = ?1"
                            : "SELECT ID, URL FROM TableURL WHERE ?1 = ?2 OR Type = ?1";
    auto query = Connection().Prepare(sql);
    query->Bind(1, type).Bind(2, FeedType::Any);
    TFeedMap feeds;
    while (query->Step())
        feeds.emplace(query->ColumnInt(0), query->ColumnText(1));
    return feeds;
}

TFeedMap TDataModuleBDD::GetFeedURLs(int type) {
    return GetFeedColumn(type, false);
}

TFeedMap TDataModuleBDD::GetFeedNames(int type) {
    return GetFeedColumn(type, true);
}

void TDataModuleBDD::SetFeedDownloadDate(int feedId) {
    SetFeedDownloadDate(feedId, Now());
}

void TDataModuleBDD::SetFeedDownloadDate(int feedId, TDateTime downloadDate) {
    auto query = Connection().Prepare("UPDATE TableURL SET DateDownload = ?2 WHERE ID = ?1");
    query->Bind(1, feedId).Bind(2, downloadDate.Value());
    GuardedWrite([&] { query->Run(); });
}

void TDataModuleBDD::SetFeedDomain(int feedId, const QString& domain) {
    auto query = Connection().Prepare("UPDATE TableURL SET URL_Domaine = ?2 WHERE ID = ?1");
    query->Bind(1, feedId).Bind(2, domain);
    GuardedWrite([&] { query->Run(); });
}

void TDataModuleBDD::DeleteFeed(int feedId) {
    // One transaction for speed; a failure of the second step keeps the first (the feed row
    // is gone), as it would without one.
    FeedWriteTransaction transaction(*this);
    {
        auto query = Connection().Prepare("DELETE FROM TableURL WHERE ID = ?1");
        query->Bind(1, feedId);
        query->Run();
    }
    auto query = Connection().Prepare("DELETE FROM TableData WHERE URLID = ?1");
    query->Bind(1, feedId);
    query->Run();
    transaction.Commit();
}
