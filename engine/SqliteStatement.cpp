/*
 * Wraps one prepared SQLite statement and turns each failed SQLite call into a thrown SqliteError.
 * The constructor prepares the text once; Bind fills parameters, Step or Run executes it, the
 * Column readers read the current row, and Reset readies it for its next use. Every failure goes
 * through Fail, which builds the error from the connection's last error, with the file and the
 * statement text as context.
 */
#include "SqliteStatement.h"

#include <sqlite3.h>

#include <utility>

SqliteError SqliteFailure(sqlite3* connection, const QString& context) {
    return SqliteError(sqlite3_extended_errcode(connection), sqlite3_system_errno(connection),
                       QStringLiteral("%1: %2").arg(context, QString::fromUtf8(sqlite3_errmsg(connection))));
}

SqliteError SqliteFailure(sqlite3* connection, const QString& file, const char* sql) {
    return SqliteFailure(connection, QStringLiteral("Store file %1, \"%2\"").arg(file, QString::fromUtf8(sql)));
}

SqliteStatement::SqliteStatement(sqlite3* connection, std::string sql, QString file)
    : connection(connection), sql(std::move(sql)), file(std::move(file)) {
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement is kept and reused for a long time, as
    // the connection's cache does.
    if (sqlite3_prepare_v3(connection, this->sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK) {
        // Nulling the pointer after finalizing lets the destructor's finalize do nothing, since
        // finalizing a null statement is a no-op.
        sqlite3_finalize(statement);
        statement = nullptr;
        Fail();
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement);
}

SqliteStatement& SqliteStatement::Bind(int index, int value) {
    if (sqlite3_bind_int(statement, index, value) != SQLITE_OK)
        Fail();
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value) {
    if (sqlite3_bind_double(statement, index, value) != SQLITE_OK)
        Fail();
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // constData() of an empty array is "", never a null pointer, so empty text stays text.
    if (sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        Fail();
    return *this;
}

bool SqliteStatement::Step() {
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    // Any other result (busy, constraint, I/O error) raises; Fail never returns, so no value
    // follows.
    Fail();
}

void SqliteStatement::Run() {
    while (Step()) {
    }
}

int SqliteStatement::ColumnInt(int column) const {
    return sqlite3_column_int(statement, column);
}

double SqliteStatement::ColumnDouble(int column) const {
    return sqlite3_column_double(statement, column);
}

QString SqliteStatement::ColumnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // The byte count is read after the text, so it measures the UTF-8 form; a NULL column gives a
    // null pointer and 0 bytes, read as empty text.
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

void SqliteStatement::Reset() {
    sqlite3_reset(statement);
    // Clearing the bindings sets every parameter back to NULL, so no value of one use carries into
    // the next.
    sqlite3_clear_bindings(statement);
}

void SqliteStatement::Fail() const {
    throw SqliteFailure(connection, file, sql.c_str());
}
