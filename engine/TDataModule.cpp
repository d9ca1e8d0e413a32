#include "TDataModule.h"

#include <QFileInfo>
#include <QStringList>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "MessageBox.h"
#include "OutilHttp.h"
#include "PrivateFolder.h"
#include "SqliteConnection.h"
#include "StoreFault.h"

TDataModuleBDD* DataModuleBDD = nullptr;

namespace {

// Session names of the live store objects of the process: two store objects never share one.
std::mutex liveSessionNamesMutex;
std::set<QString> liveSessionNames;

void ClaimSessionName(const QString& name) {
    std::lock_guard lock(liveSessionNamesMutex);
    if (!liveSessionNames.insert(name).second)
        throw Exception(QStringLiteral("A store session named %1 already exists").arg(name));
}

void ReleaseSessionName(const QString& name) {
    std::lock_guard lock(liveSessionNamesMutex);
    liveSessionNames.erase(name);
}

// Schema. Columns keep their binding order. Index names are global to a SQLite file, so each
// index of the schema (ParType, ParURL, ParFlux, ParMD5, ParFluxDate, ParDelete, ParChamps)
// is named "<table>_<index>"; ParID is each table's integer primary key, named by its
// constraint. AUTOINCREMENT keeps a number from ever being given twice: the pop-up window
// recognises items by their number. Dates are REAL day counts, NULL for no date; texts
// compare case-sensitively (BINARY).
constexpr const char* createTableInfo =
    "CREATE TABLE TabIeInfo (Champs VARCHAR(10), Donnees VARCHAR(30));"
    "CREATE INDEX TabIeInfo_ParChamps ON TabIeInfo (Champs);";

constexpr const char* createTableURL =
    "CREATE TABLE TableURL ("
    "ID INTEGER CONSTRAINT TableURL_ParID PRIMARY KEY AUTOINCREMENT, Type SMALLINT, Name VARCHAR(30), "
    "URL VARCHAR(300), DateDownload REAL, URL_Domaine VARCHAR(300));"
    "CREATE INDEX TableURL_ParType ON TableURL (Type);"
    "CREATE INDEX TableURL_ParURL ON TableURL (URL);";

constexpr const char* createTableData =
    "CREATE TABLE TableData ("
    "ID INTEGER CONSTRAINT TableData_ParID PRIMARY KEY AUTOINCREMENT, Title VARCHAR(150), URL VARCHAR(300), "
    "Description TEXT, URLImage VARCHAR(300), MD5 VARCHAR(200), URLID INTEGER, ToDelete SMALLINT, "
    "New SMALLINT, DatePub REAL);"
    "CREATE INDEX TableData_ParFlux ON TableData (URLID);"
    "CREATE INDEX TableData_ParMD5 ON TableData (URLID, MD5);"
    "CREATE INDEX TableData_ParFluxDate ON TableData (URLID, DatePub);"
    "CREATE INDEX TableData_ParDelete ON TableData (ToDelete);";

// The columns of each table of the schema above, in order.
struct TableColumns {
    const char* table;
    std::vector<const char*> columns;
};
const TableColumns schemaColumns[] = {
    {"TabIeInfo", {"Champs", "Donnees"}},
    {"TableURL", {"ID", "Type", "Name", "URL", "DateDownload", "URL_Domaine"}},
    {"TableData", {"ID", "Title", "URL", "Description", "URLImage", "MD5", "URLID", "ToDelete", "New", "DatePub"}},
};

// The columns of the table, hidden and generated ones included.
QStringList ColumnsOf(SqliteConnection& connection, const QString& table) {
    auto query = connection.Prepare("SELECT name FROM pragma_table_xinfo(?1)");
    query->Bind(1, table);
    QStringList columns;
    while (query->Step())
        columns << query->ColumnText(0);
    return columns;
}

bool HasEveryColumn(const QStringList& columns, const std::vector<const char*>& wanted) {
    for (const char* column : wanted) {
        if (!columns.contains(QString::fromLatin1(column), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

// Refuses a database of another program (tables, none of them ours) and a table of ours that
// lacks one of our columns, before anything is written to the file. A file without tables is
// a new store; one that lacks some of our tables gets them. The statements name the columns,
// so neither their order nor columns of more are in the way.
void RefuseTablesNotOurs(SqliteConnection& connection) {
    QStringList tables;
    {
        auto query = connection.Prepare(
            "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite^_%' ESCAPE '^'");
        while (query->Step())
            tables << query->ColumnText(0);
    }
    bool oursFound = false;
    for (const auto& [table, columns] : schemaColumns) {
        const QString name = QString::fromLatin1(table);
        if (!tables.contains(name, Qt::CaseInsensitive))
            continue;
        oursFound = true;
        if (!HasEveryColumn(ColumnsOf(connection, name), columns))
            throw StoreFileRefused(StoreFault::UnexpectedTables,
                                   QStringLiteral("The store file %1 has a table %2 without the columns of ours")
                                       .arg(connection.File(), name));
    }
    if (!tables.isEmpty() && !oursFound)
        throw StoreFileRefused(StoreFault::ForeignTables,
                               QStringLiteral("The store file %1 holds tables of another program: %2")
                                   .arg(connection.File(), tables.join(QStringLiteral(", "))));
}

// The failure of a write or a commit in a transaction that SQLite rolled back by itself.
Exception RolledBackBySqlite(const QString& file) {
    return Exception(
        QStringLiteral("The store file %1 rolled back the open transaction after a failure: nothing of it was stored")
            .arg(file));
}

}  // namespace

TDataModuleBDD::TDataModuleBDD(QObject* owner, const QString& databaseFile)
    : TDataModuleBDD(owner, databaseFile, UniqueNameSuffix()) {}

TDataModuleBDD::TDataModuleBDD(QObject* /*owner*/, const QString& databaseFile, const std::string& nameSuffix)
    : databaseFile(databaseFile),
      sessionName(QStringLiteral("Session") + QString::fromStdString(nameSuffix)),
      databaseName(QStringLiteral("BDD_") + QString::fromStdString(nameSuffix)),
      busyTimeout(SqliteConnection::BusyTimeoutMilliseconds) {
    ClaimSessionName(sessionName);
}

TDataModuleBDD::~TDataModuleBDD() {
    connection.reset();
    ReleaseSessionName(sessionName);
}

void TDataModuleBDD::Init() {
    CheckDatabase();
    OpenDatabase();
    AddDefaultFeeds();
}

void TDataModuleBDD::CheckDatabase() {
    const qsizetype separator = databaseFile.lastIndexOf(QLatin1Char('/'));
    const QString folder = databaseFile.left(separator);
    if (separator > 0 && MakeOrCheckPrivateFolder(folder).outcome == PrivateFolderCheck::Outcome::NotMade)
        throw Exception(QStringLiteral("Cannot create the folder %1 of the store file %2").arg(folder, databaseFile));
    Connect();
    // The tables that the file lacks, each as the function that creates it.
    const auto missingTables = [this] {
        using Creator = void (TDataModuleBDD::*)();
        const std::pair<const char*, Creator> tables[] = {{"TabIeInfo", &TDataModuleBDD::CreateTableInfo},
                                                          {"TableURL", &TDataModuleBDD::CreateTableURL},
                                                          {"TableData", &TDataModuleBDD::CreateTableData}};
        std::vector<Creator> missing;
        for (const auto& [table, creator] : tables) {
            if (!TableExists(QString::fromLatin1(table)))
                missing.push_back(creator);
        }
        return missing;
    };
    // A complete store is only read, so that opening it waits for no other user's writes.
    if (missingTables().empty())
        return;
    // One transaction, so that store objects starting at once on a new file create each
    // missing table once.
    FeedWriteTransaction transaction(*this);
    for (const auto creator : missingTables())
        (this->*creator)();
    transaction.Commit();
}

void TDataModuleBDD::CreateTableInfo() {
    CreateTable(createTableInfo);
}

void TDataModuleBDD::CreateTableURL() {
    CreateTable(createTableURL);
}

void TDataModuleBDD::CreateTableData() {
    CreateTable(createTableData);
}

void TDataModuleBDD::CreateTable(const char* definition) {
    // The table and its indexes come together or not at all.
    FeedWriteTransaction transaction(*this);
    Connection().Execute(definition);
    transaction.Commit();
}

void TDataModuleBDD::OpenDatabase() {
    if (QFileInfo::exists(databaseFile))
        Connect();
}

void TDataModuleBDD::CloseDatabase() {
    connection.reset();
}

bool TDataModuleBDD::IsConnected() const {
    return connection != nullptr;
}

void TDataModuleBDD::SetBusyTimeout(int milliseconds) {
    busyTimeout = milliseconds;
    if (connection)
        connection->SetBusyTimeout(milliseconds);
}

void TDataModuleBDD::Connect() {
    if (!connection)
        connection = std::make_unique<SqliteConnection>(databaseFile, !QFileInfo::exists(databaseFile), busyTimeout,
                                                        RefuseTablesNotOurs);
}

SqliteConnection& TDataModuleBDD::Connection() const {
    if (!connection)
        throw Exception(QStringLiteral("The store file %1 is not open").arg(databaseFile));
    // After some faults (a full disk, an I/O error, no memory) SQLite rolls the whole
    // transaction back by itself: a write now would run on its own, outside it.
    if (transactionBegun && !connection->InTransaction())
        throw RolledBackBySqlite(databaseFile);
    return *connection;
}

bool TDataModuleBDD::TableExists(const QString& table) const {
    auto query = Connection().Prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    query->Bind(1, table);
    return query->Step();
}

void TDataModuleBDD::GuardedWrite(const std::function<void()>& write) {
    try {
        write();
    } catch (const Exception& failure) {
        ShowMessage(failure.Message);
    }
}

TDataModuleBDD::FeedWriteTransaction::FeedWriteTransaction(TDataModuleBDD& store) {
    SqliteConnection& target = store.Connection();
    if (target.InTransaction())
        return;
    target.Execute("BEGIN IMMEDIATE");
    store.transactionBegun = true;
    this->store = &store;
}

TDataModuleBDD::FeedWriteTransaction::~FeedWriteTransaction() {
    try {
        End(false);
    } catch (const Exception& failure) {
        ShowMessage(failure.Message);
    }
}

void TDataModuleBDD::FeedWriteTransaction::Commit() {
    End(true);
}

void TDataModuleBDD::FeedWriteTransaction::End(bool rolledBackIsFailure) {
    TDataModuleBDD* owner = std::exchange(store, nullptr);
    if (!owner)
        return;
    owner->transactionBegun = false;
    // A store closed too early has released its transaction with its connection.
    if (!owner->connection)
        return;
    SqliteConnection& target = *owner->connection;
    if (!target.InTransaction()) {
        if (rolledBackIsFailure)
            throw RolledBackBySqlite(owner->databaseFile);
        return;
    }
    try {
        target.Execute("COMMIT");
    } catch (const Exception&) {
        target.Rollback();
        throw;
    }
}
