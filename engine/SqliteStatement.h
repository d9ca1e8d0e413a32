#pragma once

#include <QString>
#include <string>

#include "StoreFault.h"

struct sqlite3;
struct sqlite3_stmt;

// The failure of a call on a SQLite connection: `context` says what was done on which file,
// the connection's last error message says why.
SqliteError SqliteFailure(sqlite3* connection, const QString& context);
// The failure of the statement `sql` on the store file `file`.
SqliteError SqliteFailure(sqlite3* connection, const QString& file, const char* sql);

// Owner of one prepared statement. Values enter through bound parameters only (index from 1).
// Used by the thread that owns its connection.
class SqliteStatement {
public:
    // Raises Exception naming `file` when the text does not compile (a missing table, say).
    SqliteStatement(sqlite3* connection, std::string sql, QString file);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& Bind(int index, int value);
    SqliteStatement& Bind(int index, double value);
    // An empty text is stored as empty text, not as NULL.
    SqliteStatement& Bind(int index, const QString& value);

    // Moves to the next row: true when one is there, false at the end. Raises on failure.
    bool Step();
    // Runs a statement that yields no row.
    void Run();

    // Column values of the current row (index from 0); NULL reads as 0 or empty text.
    int ColumnInt(int column) const;
    double ColumnDouble(int column) const;
    QString ColumnText(int column) const;

    // Makes the statement ready for new values and ends its read, so that it holds no
    // snapshot of the file between two uses.
    void Reset();

private:
    [[noreturn]] void Fail() const;

    sqlite3* connection;
    std::string sql;
    sqlite3_stmt* statement = nullptr;
    QString file;
};
