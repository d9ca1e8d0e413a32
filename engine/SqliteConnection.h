#pragma once

#include <QString>
#include <memory>
#include <unordered_map>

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
    // How long a statement waits for a lock that another connection holds.
    static constexpr int BusyTimeoutMilliseconds = 30000;

    // Opens an existing file, or creates it when `create` is set. Raises Exception naming the
    // file and the cause when it cannot be opened, is not a database or cannot be written.
    // An existing file is only read until it is known to be a writable database.
    SqliteConnection(const QString& file, bool create);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs fixed text that takes no values (schema, pragmas, transaction control).
    void Execute(const char* sql);

    // The statement of `sql`, prepared once for the life of the connection. `sql` must be a
    // literal; one statement is lent at a time per text.
    CachedStatement Prepare(const char* sql);

    // Ends the open transaction without keeping its writes; never raises.
    void Rollback() noexcept;

    int LastInsertId() const;
    bool InTransaction() const;
    const QString& File() const { return file; }

private:
    void Configure();

    sqlite3* connection = nullptr;
    QString file;
    std::unordered_map<const char*, std::unique_ptr<SqliteStatement>> statements;
};
