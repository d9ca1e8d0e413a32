/*
 * Maps a failure of the store to the StoreFault shown to the user and to the system error number
 * behind it. Our own refusals carry both directly, SQLite errors are classified by their system
 * error and result code, and any other Exception is Other with no number.
 */
#include "StoreFault.h"

#include <sqlite3.h>

#include <cerrno>

namespace {

StoreFault FaultOfSqliteError(const SqliteError& failure) {
    // A full disk may show as an I/O error of the shared-memory or log file.
    if (failure.SystemError == ENOSPC || failure.SystemError == EDQUOT)
        return StoreFault::DiskFull;
    // Extended codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT (517) masks to
    // SQLITE_BUSY (5), so it reads as Busy.
    switch (failure.Code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return StoreFault::NotDatabase;
        case SQLITE_FULL:
            return StoreFault::DiskFull;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
            return StoreFault::ReadOnly;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StoreFault::Busy;
        default:
            return StoreFault::Other;
    }
}

}  // namespace

StoreFault StoreFaultOf(const Exception& failure) {
    if (const auto* refused = dynamic_cast<const StoreFileRefused*>(&failure))
        return refused->Fault;
    if (const auto* sqlite = dynamic_cast<const SqliteError*>(&failure))
        return FaultOfSqliteError(*sqlite);
    return StoreFault::Other;
}

int SystemErrorOf(const Exception& failure) {
    if (const auto* refused = dynamic_cast<const StoreFileRefused*>(&failure))
        return refused->SystemError;
    if (const auto* sqlite = dynamic_cast<const SqliteError*>(&failure))
        return sqlite->SystemError;
    return 0;
}
