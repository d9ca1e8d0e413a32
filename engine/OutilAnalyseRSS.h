#pragma once

#include "TInfoNotification.h"
#include "XmlDocument.h"

#include <QChar>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class HttpClient;
class TDataModuleBDD;

// A feed document read into memory: what its reading found, before anything is stored.
struct FeedContent {
    // The channel's link; none when the document has no channel.
    std::optional<QString> Domain;
    // The complete items, in document order.
    TNotificationList Items;
};

// The feed analyser: carries out one poll of the feeds on the worker thread that made it.
// It owns its HTTP client, its store object on the shared store file and its temporary
// feed file name, so that several analysers can run at once.
class TAnalyseRSS {
public:
    // dataFolder ends with a separator. Raises when the store object cannot be made or opened.
    explicit TAnalyseRSS(const QString& dataFolder);
    // Closes the store (a failure of the close is ignored). Records still in the list are
    // freed: the end handler takes over the ones it hands on with TakeNotifications.
    ~TAnalyseRSS();
    TAnalyseRSS(const TAnalyseRSS&) = delete;
    TAnalyseRSS& operator=(const TAnalyseRSS&) = delete;

    // Result list: one entry per feed whose turn completed, null when it had nothing new.
    void ClearNotifications();
    int GetNotificationCount() const;
    // The entry at index (from 0), still owned by the analyser; nullptr out of range.
    TInfoNotification* GetNotification(int index) const;
    // Hands the whole list over, null entries included, and leaves it empty.
    TNotificationList TakeNotifications();

    // The run: polls every feed of FeedType, or the feed FeedID when FeedType is FeedType::Any.
    void AnalyseFeeds();
    bool FeedHasChanged(const QString& url);
    bool DownloadFeed();
    // Reads the document of TempFile into memory; touches no store. Raises when the file is
    // not a well-formed document.
    FeedContent AnalyseFile();
    // Stores what a document held under FeedID: the feed's domain, then every item.
    void StoreFeedContent(const FeedContent& content);
    // Appends the record that the feed's turn took from the store (null: nothing new), once
    // the turn's writes are committed.
    void AddFeedNotification(std::unique_ptr<TInfoNotification> taken);

    // Reading a loaded document, given its root element: its channel's link and its complete
    // items, into memory.
    static FeedContent ReadFeedContent(const XmlNode& root);
    // The same, stored as it is read: the domain of the feed FeedID is set from the channel's
    // link, and every complete item or entry is stored under FeedID.
    void AnalyseChannel(const XmlNode& node);
    int AnalyseItems(const XmlNode& node);
    bool AnalyseItem(const XmlNode& node);
    // The address in the first "<img " tag's src attribute; empty text when there is none.
    static QString GetImageFromDescription(const QString& description);
    // Deletes the temporary feed files ("rss" + digits + ".xml") that polls of an ended run
    // left in the data folder: regular files only, a link of such a name stays; other files
    // stay. Call before any poll starts.
    static void RemoveLeftOverTempFiles(const QString& dataFolder);

    // Reduces an HTML description to one line of plain text, cut near 200 characters when long.
    static void CleanDescription(QString& description);
    static QString ReplaceChar(const QString& text, QChar from, QChar to);

    TNotificationList Notifications;
    QString TempFile;
    QString DataFolder;
    // Serves the change test and the download of every feed of the run, on one connection
    // where the server allows. Its limits and trusted authorities may be set before the run.
    std::unique_ptr<::HttpClient> HttpClient;
    std::unique_ptr<TDataModuleBDD> Store;
    // FeedType::BuiltIn or User: poll every feed of that type; FeedType::Any: poll only FeedID.
    // Set by the creator.
    int FeedType = FeedType::Any;
    QString FeedURL;
    // The feed being polled; -1 = none.
    int FeedID = -1;
};

// The host of an address: the text between "://" and the next "/" (port included); empty
// when the address has no "://" or no "/" after the host.
std::string GetUrlHost(const std::string& url);
// The path of an address from the first "/" after "://" to the end, query included; empty
// when that "/" is the last character or missing.
std::string GetUrlPath(const std::string& url);
