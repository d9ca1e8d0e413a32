#pragma once

#include "Exception.h"

// Why the store file cannot be used, for a message in the user's words.
enum class StoreFault {
    NotRegularFile,    // a folder, a FIFO, a device... stands in its place
    Link,              // a symbolic link stands in its place; it is not followed
    ForeignTables,     // a database of another program: it has tables, none of them ours
    UnexpectedTables,  // our tables, with other columns
    ReadOnly,          // the file or its folder cannot be written
    CannotOpen,        // the file is there but the system refuses to open it (its permissions...)
    NotDatabase,       // not a database, or a damaged one
    DiskFull,
    Busy,  // another program holds it
    Other,
};

// The refusal of a store file by our own checks, before SQLite would write to it, with the
// system's error number behind it (0 when none).
class StoreFileRefused : public Exception {
public:
    StoreFileRefused(StoreFault fault, const QString& message, int systemError = 0)
        : Exception(message), Fault(fault), SystemError(systemError) {}
    StoreFault Fault;
    int SystemError;
};

// The failure of a call on a SQLite connection, with SQLite's extended result code and the
// system's error number of the last failed file operation (0 when none).
class SqliteError : public Exception {
public:
    SqliteError(int code, int systemError, const QString& message)
        : Exception(message), Code(code), SystemError(systemError) {}
    int Code;
    int SystemError;
};

// The fault that a failure of the store's opening or initialisation stands for.
StoreFault StoreFaultOf(const Exception& failure);

// The system's error number behind the failure, 0 when none is known.
int SystemErrorOf(const Exception& failure);
