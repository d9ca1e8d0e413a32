#pragma once

#include "TInfoNotification.h"

#include <QString>

#include <memory>

class QObject;
struct sqlite3;

// The store: feeds and their items in one SQLite file ("BDD.adb" in the data folder).
// Every user of the file has its own store object, used by the one thread that made it:
// the main window one for the whole run, every feed analyser one for its poll.
// Failures are raised as Exception, except the guarded writes, whose failure text goes to
// the plain message box (ShowMessage) before the operation goes on.
class TDataModuleBDD {
public:
    // Names the session and database with a unique suffix; touches no file. Raises when a
    // live store object already holds the session name.
    TDataModuleBDD(QObject* owner, const QString& databaseFile);
    virtual ~TDataModuleBDD();
    TDataModuleBDD(const TDataModuleBDD&) = delete;
    TDataModuleBDD& operator=(const TDataModuleBDD&) = delete;

    // Creates what is missing (folder, file, tables, built-in feeds) and opens the file.
    void Init();
    void CheckDatabase();
    void CreateTableInfo();
    void CreateTableURL();
    void CreateTableData();
    void OpenDatabase();
    // Releases the file. Its user calls it before deleting the object.
    void CloseDatabase();
    bool IsConnected() const;

    QString SessionName() const { return sessionName; }
    QString DatabaseName() const { return databaseName; }
    QString DatabaseFile() const { return databaseFile; }

    // Feeds.
    int FindFeedByURL(const QString& url);
    QString GetFeedURL(int feedId);
    int AddFeed(int type, const QString& name, const QString& url);
    void AddDefaultFeeds();
    TDateTime GetFeedDownloadDate(const QString& url);
    TFeedMap GetFeedURLs(int type);
    QString GetFeedDomain(int feedId);
    void SetFeedDownloadDate(int feedId);
    void SetFeedDomain(int feedId, const QString& domain);
    void DeleteFeed(int feedId);
    TFeedMap GetFeedNames(int type);

    // Items.
    void FlagItemsToDelete(int feedId);
    void StoreItem(const TInfoNotification* item, int feedId);
    void DeleteFlaggedItems(int feedId);
    std::unique_ptr<TInfoNotification> TakeNewNotification(int feedId);
    TNotificationList GetFeedNotifications(int feedId, int maximumCount);
    void SetNotificationRead(int itemId);

private:
    QString databaseFile;
    QString sessionName;
    QString databaseName;
    sqlite3* connection = nullptr;
};

// The main window's store object; the main window's lists and settings reach the store
// through it. No other code uses it.
extern TDataModuleBDD* DataModuleBDD;

// Addresses of the two built-in feeds, in the order in which they are added.
QString BuiltInFeedURLNews();
QString BuiltInFeedURLLignees();
