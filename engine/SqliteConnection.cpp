#include "SqliteConnection.h"

#include <sqlite3.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Refuses what SQLite would follow or hang on: a link, or anything but a regular file (a FIFO
// would hold the first read forever). A missing file is left to SQLite to create. Looked at
// without opening it: closing a descriptor of the file would drop the locks that the
// process's other connections hold on it.
void RefuseWhatIsNoRegularFile(const QString& file) {
    struct stat status {};
    if (lstat(QFile::encodeName(file).constData(), &status) != 0)
        return;
    if (S_ISLNK(status.st_mode))
        throw StoreFileRefused(StoreFault::Link,
                               QStringLiteral("The store file %1 is a symbolic link, not followed").arg(file));
    if (!S_ISREG(status.st_mode))
        throw StoreFileRefused(StoreFault::NotRegularFile,
                               QStringLiteral("The store file %1 is not a regular file").arg(file));
}

// The file's path with its folder's links resolved, so that SQLite, told to follow no link,
// refuses a link in the file's own place only: the user's folders may well be links.
QString PathWithResolvedFolder(const QString& file) {
    const QFileInfo info(file);
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    return folder.isEmpty() ? file : folder + QLatin1Char('/') + info.fileName();
}

}  // namespace

SqliteConnection::SqliteConnection(const QString& file, bool create, int busyTimeoutMilliseconds,
                                   const std::function<void(SqliteConnection&)>& inspect)
    : file(file), busyTimeout(busyTimeoutMilliseconds) {
    RefuseWhatIsNoRegularFile(file);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | (create ? SQLITE_OPEN_CREATE : 0);
    const int result = sqlite3_open_v2(PathWithResolvedFolder(file).toUtf8().constData(), &connection, flags, nullptr);
    try {
        // A file that is there and still cannot be opened is not read-only: the system refused
        // it, for a reason of its own (its permissions, most often).
        if (result != SQLITE_OK && !create && (sqlite3_errcode(connection) & 0xff) == SQLITE_CANTOPEN)
            throw StoreFileRefused(StoreFault::CannotOpen, QStringLiteral("Cannot open the store file %1").arg(file),
                                   sqlite3_system_errno(connection));
        if (result != SQLITE_OK)
            throw SqliteFailure(connection, QStringLiteral("Cannot open the store file %1").arg(file));
        Configure(inspect);
    } catch (...) {
        sqlite3_close_v2(connection);
        throw;
    }
}

SqliteConnection::~SqliteConnection() {
    statements.clear();
    sqlite3_close_v2(connection);
}

void SqliteConnection::Configure(const std::function<void(SqliteConnection&)>& inspect) {
    SetBusyTimeout(busyTimeout);
    // A first read of the schema tells a foreign file ("file is not a database") before
    // anything could be written to it.
    if (sqlite3_exec(connection, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw SqliteFailure(connection, QStringLiteral("Cannot read the store file %1").arg(file));
    if (sqlite3_db_readonly(connection, "main") == 1)
        throw StoreFileRefused(StoreFault::ReadOnly,
                               QStringLiteral("Cannot open the store file %1: the file is read-only").arg(file));
    if (inspect)
        inspect(*this);
    // In WAL mode a commit survives the crash of the process as soon as it is written to the
    // log, without waiting for the disk; NORMAL syncs the disk at checkpoints only, so a power
    // loss may lose the last commits but never damages the file. Set on every connection.
    Execute("PRAGMA synchronous = NORMAL");
    SwitchToWal();
}

void SqliteConnection::SwitchToWal() {
    // The journal mode is kept in the file: a file already in WAL mode needs no switch, so
    // opening it takes no lock but a read.
    {
        auto mode = Prepare("PRAGMA journal_mode");
        if (mode->Step() && mode->ColumnText(0) == QLatin1String("wal"))
            return;
    }
    // The switch needs the file to itself, and SQLite answers "busy" at once instead of
    // waiting on the busy handler: it is tried again until the busy time-out has passed.
    const char* switchToWal = "PRAGMA journal_mode = WAL";
    const QDeadlineTimer deadline(busyTimeout);
    while (sqlite3_exec(connection, switchToWal, nullptr, nullptr, nullptr) != SQLITE_OK) {
        if ((sqlite3_errcode(connection) & 0xff) != SQLITE_BUSY || deadline.hasExpired())
            throw SqliteFailure(connection, file, switchToWal);
        sqlite3_sleep(1);
    }
}

void SqliteConnection::Execute(const char* sql) {
    if (sqlite3_exec(connection, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw SqliteFailure(connection, file, sql);
}

void SqliteConnection::Rollback() noexcept {
    if (InTransaction())
        sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
}

CachedStatement SqliteConnection::Prepare(const std::string& sql) {
    auto& statement = statements[sql];
    if (!statement)
        statement = std::make_unique<SqliteStatement>(connection, sql, file);
    return CachedStatement(*statement);
}

std::vector<std::string> SqliteConnection::PreparedTexts() const {
    std::vector<std::string> texts;
    for (const auto& entry : statements)
        texts.push_back(entry.first);
    return texts;
}

void SqliteConnection::SetBusyTimeout(int milliseconds) {
    busyTimeout = milliseconds;
    sqlite3_busy_timeout(connection, milliseconds);
}

int SqliteConnection::LastInsertId() const {
    return static_cast<int>(sqlite3_last_insert_rowid(connection));
}

bool SqliteConnection::InTransaction() const {
    return sqlite3_get_autocommit(connection) == 0;
}
