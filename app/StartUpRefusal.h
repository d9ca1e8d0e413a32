#pragma once

#include <QString>

class SingleInstanceGuard;
class TDataModuleBDD;

// Why a start cannot go on, said in French as every start-up message: empty text when it
// can. Each one names what failed (the data folder, the lock, the store file) and why.

// Makes the data folder when it is missing (0700) and checks that it is the user's own and
// writable by the user alone: anyone else who could write to it could remove the lock or put
// links in place of the store and of the feed files.
QString DataFolderRefusal(const QString& dataFolder);

// The refusal for a guard that holds no lock, except when another start holds it (that one
// is refused with its own box).
QString LockRefusal(const SingleInstanceGuard& guard, const QString& lockFile);

// What a start says when something that cannot be trusted stands in place of the lock file.
QString NoSafeLockMessage(const QString& lockFile);

// Initialises the store (TDataModuleBDD::Init); on failure, the refusal naming its file. What
// is there is left as it is.
QString StoreRefusal(TDataModuleBDD& store);
