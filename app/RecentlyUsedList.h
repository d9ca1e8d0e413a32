#pragma once

#include <QDateTime>
#include <QString>

// The user's list of recently used documents: the XBEL file shared by the desktop's
// applications ($XDG_DATA_HOME/recently-used.xbel). Every change rewrites the file
// atomically, so a reader never sees half a list and a failed write leaves the old one.

// Where the list lives.
QString RecentlyUsedListPath();

// Records that applicationName used the file at time when: a new entry for a file not yet
// listed, otherwise the file's entry updated. Every other entry is kept as it is. A list
// that cannot be read as XBEL is left alone (false), as is a failed write.
bool AddRecentlyUsed(const QString& listPath, const QString& filePath, const QString& applicationName,
                     const QDateTime& when);

// Replaces the list by an empty one. False when it cannot be written.
bool ClearRecentlyUsed(const QString& listPath);
