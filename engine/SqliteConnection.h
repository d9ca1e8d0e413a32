#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "SqliteStatement.h"

struct sqlite3;

// A statement of the connection's cache, lent for one use: it is reset when the loan ends,
// so that no finished or abandoned read keeps a snapshot of the file open.
class CachedStatement {
public:
    explicit CachedStatement(SqliteStatement& statement) : statement(&statement) {}
    ~CachedStatement() { statement->Reset(); }
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;

    SqliteStatement* operator->() const { return statement; }

private:
    SqliteStatement* statement;
};

// Owner of one SQLite connection to a store file, in WAL mode, with a busy time-out so that
// a lock held by another connection is waited for instead of failing. Used by one thread.
class SqliteConnection {
public:
    // How long a statement waits for a lock that another connection holds, unless set.
    static constexpr int BusyTimeoutMilliseconds = 30000;

    // Opens an existing file, or creates it when `create` is set. Raises Exception naming the
    // file and the cause when it cannot be opened, is not a database or cannot be written;
    // a link or anything but a regular file in the file's place is refused, not followed.
    // An existing file is only read until it is known to be a writable database and
    // `inspect`, when given, has returned: it may look at the file and raise to refuse it
    // before anything is written to it.
    SqliteConnection(const QString& file, bool create, int busyTimeoutMilliseconds = BusyTimeoutMilliseconds,
                     const std::function<void(SqliteConnection&)>& inspect = {});
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs fixed text that takes no values (schema, pragmas, transaction control).
    void Execute(const char* sql);

    // The statement of `sql`, prepared once for the life of the connection and found again
    // by its text. One statement is lent at a time per text.
    CachedStatement Prepare(const std::string& sql);
    // The texts of the statements prepared so far, in no particular order.
    std::vector<std::string> PreparedTexts() const;

    // Ends the open transaction without keeping its writes; never raises.
    void Rollback() noexcept;

    void SetBusyTimeout(int milliseconds);
    int LastInsertId() const;
    bool InTransaction() const;
    const QString& File() const { return file; }
    // The SQLite handle, still owned by this object, for calls that this class does not
    // wrap (tests make SQLite fail through it).
    sqlite3* Handle() const { return connection; }

private:
    void Configure(const std::function<void(SqliteConnection&)>& inspect);
    void SwitchToWal();

    sqlite3* connection = nullptr;
    QString file;
    int busyTimeout;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> statements;
};
