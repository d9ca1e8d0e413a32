#include "SqliteConnection.h"

#include <sqlite3.h>

SqliteConnection::SqliteConnection(const QString& file, bool create) : file(file) {
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int result = sqlite3_open_v2(file.toUtf8().constData(), &connection, flags, nullptr);
    try {
        if (result != SQLITE_OK)
            throw SqliteFailure(connection, QStringLiteral("Cannot open the store file %1").arg(file));
        Configure();
    } catch (...) {
        sqlite3_close_v2(connection);
        throw;
    }
}

SqliteConnection::~SqliteConnection() {
    statements.clear();
    sqlite3_close_v2(connection);
}

void SqliteConnection::Configure() {
    sqlite3_busy_timeout(connection, BusyTimeoutMilliseconds);
    // A first read of the schema tells a foreign file ("file is not a database") before
    // anything could be written to it.
    if (sqlite3_exec(connection, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        throw SqliteFailure(connection, QStringLiteral("Cannot read the store file %1").arg(file));
    if (sqlite3_db_readonly(connection, "main") == 1)
        throw Exception(QStringLiteral("Cannot open the store file %1: the file is read-only").arg(file));
    Execute("PRAGMA journal_mode = WAL");
}

void SqliteConnection::Execute(const char* sql) {
    if (sqlite3_exec(connection, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw SqliteFailure(connection, file, sql);
}

void SqliteConnection::Rollback() noexcept {
    if (InTransaction())
        sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
}

CachedStatement SqliteConnection::Prepare(const char* sql) {
    auto& statement = statements[sql];
    if (!statement)
        statement = std::make_unique<SqliteStatement>(connection, sql, file);
    return CachedStatement(*statement);
}

int SqliteConnection::LastInsertId() const {
    return static_cast<int>(sqlite3_last_insert_rowid(connection));
}

bool SqliteConnection::InTransaction() const {
    return sqlite3_get_autocommit(connection) == 0;
}
