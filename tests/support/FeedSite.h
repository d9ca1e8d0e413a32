#pragma once

#include "LoopbackServer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <map>
#include <mutex>
#include <string>
#include <vector>

// One item of a sample RSS 2.0 feed.
struct SampleItem {
    QString title;
    QString guid;
    QString description;
    QString link;
    QDateTime published;
};

// count items "<prefix> 1" .. "<prefix> count", one hour apart, the last one published at newest.
std::vector<SampleItem> SampleItems(const QString& prefix, int count, const QDateTime& newest);

// An RSS 2.0 document whose channel links to channelLink, with the items in order.
QByteArray Rss2Document(const QString& channelLink, const std::vector<SampleItem>& items);

// A loopback web site serving feed documents at "/feeds/<name>" that a test may replace at
// any time. Every answer carries a Last-Modified date in the future, so that each poll
// downloads the document again.
class FeedSite {
public:
    FeedSite();

    void SetFeed(const std::string& name, QByteArray document);
    QString Url(const std::string& name) const;
    // How many GET requests the feed has had.
    int Downloads(const std::string& name) const;

private:
    LoopbackServer server;
    mutable std::mutex mutex;
    std::map<std::string, QByteArray> documents;
};
