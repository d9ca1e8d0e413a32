#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "BuiltInFeeds.h"
#include "NotifierCodes.h"
#include "TInfoNotification.h"

class QObject;
class SqliteConnection;

// The name of the store file in the data folder.
inline constexpr char StoreFileName[] = "BDD.adb";

// The store: feeds and their items in one SQLite file (StoreFileName in the data folder).
// Every user of the file has its own store object, used by the one thread that made it:
// the main window one for the whole run, every feed analyser one for its poll.
// Failures are raised as Exception, except the guarded writes, whose failure text goes to
// the plain message box (ShowMessage) before the operation goes on.
class TDataModuleBDD {
public:
    // Names the session and database with a unique suffix; touches no file. Raises when a
    // live store object already holds the session name. The owner is not used: the object's
    // user closes and deletes it.
    TDataModuleBDD(QObject* owner, const QString& databaseFile);
    virtual ~TDataModuleBDD();
    TDataModuleBDD(const TDataModuleBDD&) = delete;
    TDataModuleBDD& operator=(const TDataModuleBDD&) = delete;

    // Creates what is missing (folder, file, tables, built-in feeds) and opens the file.
    // Raises Exception naming the file and the cause when the folder cannot be made or the
    // file cannot be opened, is not a database or is read-only; an existing file is never
    // replaced. A link or anything but a regular file in its place, a database of another
    // program (tables, none of ours) and tables of ours with other columns are refused
    // (StoreFileRefused) before anything is written to the file.
    void Init();
    void CheckDatabase();
    void CreateTableInfo();
    void CreateTableURL();
    void CreateTableData();
    void OpenDatabase();
    // Releases the file. Its user calls it before deleting the object; the destructor
    // releases it too when it is still open.
    void CloseDatabase();
    bool IsConnected() const;
    // How long this store object waits for a lock that another connection holds (30 s unless
    // set), on the open file and on the one that Init opens.
    void SetBusyTimeout(int milliseconds);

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
    // The same with the date of the download, taken when it ended.
    void SetFeedDownloadDate(int feedId, TDateTime downloadDate);
    void SetFeedDomain(int feedId, const QString& domain);
    void DeleteFeed(int feedId);
    TFeedMap GetFeedNames(int type);

    // Items. StoreItem, the hand-out of TakeNewNotification and the writes of the feed
    // operations are guarded: a failure, a store that stays busy included, shows its text
    // through ShowMessage and the operation goes on. Every other failure raises Exception.
    void FlagItemsToDelete(int feedId);
    void StoreItem(const TInfoNotification* item, int feedId);
    void DeleteFlaggedItems(int feedId);
    std::unique_ptr<TInfoNotification> TakeNewNotification(int feedId);
    TNotificationList GetFeedNotifications(int feedId, int maximumCount);
    void SetNotificationRead(int itemId);

    // One feed's writes of a poll in one transaction: every store operation called on this
    // store object while it lives joins it. It begins by waiting for the file's write lock.
    // Commit() ends it and raises when that fails, the transaction then rolled back, or when
    // SQLite already rolled it back by itself after a failed statement (a full disk, say);
    // when it ends otherwise (an exception leaves the feed's turn) the writes made so far
    // are committed all the same, so what was stored before a failure stays stored. Once
    // SQLite has rolled it back, every operation of the store raises until it ends, so that
    // nothing more is written outside it. When the store already has an open transaction,
    // it joins that one and commits nothing itself. It must end before CloseDatabase; a
    // failure of the commit made at its end is shown through ShowMessage. Other store
    // objects see the writes once it is committed; their reads are never blocked by it.
    //     TDataModuleBDD::FeedWriteTransaction transaction(*Store);
    //     ... StoreItem for each item, DeleteFlaggedItems ...
    //     transaction.Commit();
    class FeedWriteTransaction {
    public:
        explicit FeedWriteTransaction(TDataModuleBDD& store);
        ~FeedWriteTransaction();
        FeedWriteTransaction(const FeedWriteTransaction&) = delete;
        FeedWriteTransaction& operator=(const FeedWriteTransaction&) = delete;
        void Commit();

    private:
        // Ends it: commits when it is still open. Raises when the commit fails or SQLite
        // already rolled it back, if `rolledBackIsFailure`.
        void End(bool rolledBackIsFailure);

        TDataModuleBDD* store = nullptr;  // null when joined or ended
    };

private:
    friend class TDataModuleBDDTestAccess;
    // The names take `nameSuffix` in place of a fresh unique suffix.
    TDataModuleBDD(QObject* owner, const QString& databaseFile, const std::string& nameSuffix);

    SqliteConnection& Connection() const;
    void Connect();
    bool TableExists(const QString& table) const;
    void CreateTable(const char* definition);
    // Runs a guarded write: an Exception it raises is shown through ShowMessage, unchanged.
    static void GuardedWrite(const std::function<void()>& write);
    // Feed row of an address (the first by ID when the address is stored twice), or -1.
    int FindFeedRowByURL(const QString& url, TDateTime* downloadDate);
    TFeedMap GetFeedColumn(int type, bool names);
    int FindItemRow(int feedId, const QString& identity);
    void InsertItem(const TInfoNotification& item, int feedId);

    QString databaseFile;
    QString sessionName;
    QString databaseName;
    int busyTimeout;
    std::unique_ptr<SqliteConnection> connection;
    // A FeedWriteTransaction of this store object began a transaction that has not ended.
    bool transactionBegun = false;
};

// The main window's store object; the main window's lists and settings reach the store
// through it. No other code uses it.
extern TDataModuleBDD* DataModuleBDD;
