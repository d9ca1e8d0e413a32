#pragma once

#include "BuiltInFeeds.h"
#include "UpdateSource.h"

// Addresses that need no name look-up and where every connection is refused at once (nothing
// may listen on port 1 without privileges). The windows under test poll their built-in feeds
// and check for updates there, so that no test waits for the resolver or reaches a real host.
// For test programs that link the notifier, and the notifier program that the tests run.
inline QString RefusingAddress(const QString& path = QString()) {
    return QStringLiteral("http://127.0.0.1:1") + path;
}

inline BuiltInFeedAddresses RefusingBuiltInFeeds() {
    return {RefusingAddress(QStringLiteral("/actualites/blog/feed/rss2")),
            RefusingAddress(QStringLiteral("/lignees/blog/feed/rss2"))};
}

inline UpdateSource RefusingUpdateSource() {
    UpdateSource source;
    source.ServerAddress = RefusingAddress();
    return source;
}
