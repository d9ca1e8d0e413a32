// The start's checks of the data folder, its lock and the store, run by a user without
// privileges (root may write everything, so no check of ownership or permission shows under
// root): what is refused, what is said, and what is left untouched.
#include "StartUpRefusal.h"
#include "NotifierEntry.h"
#include "SingleInstanceGuard.h"
#include "TDataModule.h"
#include "UnprivilegedRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Starts = QStringLiteral("starts");

// The start's checks in the order of the notifier's start: the data folder, then the lock,
// then the store; the first refusal, or "starts".
QString StartUp(const QString& dataFolder) {
    if (const QString refusal = DataFolderRefusal(dataFolder); !refusal.isEmpty())
        return refusal;
    const QString name = QString::fromUtf8(NotifierInstanceName);
    const SingleInstanceGuard guard(dataFolder, name);
    if (const QString refusal = LockRefusal(guard, SingleInstanceGuard::LockFilePath(dataFolder, name));
        !refusal.isEmpty())
        return refusal;
    TDataModuleBDD store(nullptr, dataFolder + QLatin1String(StoreFileName));
    const QString refusal = StoreRefusal(store);
    return refusal.isEmpty() ? Starts : refusal;
}

QByteArray Path(const QString& path) {
    return QFile::encodeName(path);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ContentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A SQLite file made by SQLite alone, with the statements given.
void MakeSqliteFile(const QString& path, const char* statements) {
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open(Path(path).constData(), &connection), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(connection, statements, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(connection);
}

class StartUpRefusalTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::optional<UnprivilegedUser> found = FindUnprivilegedUser();
        if (!found) {
            GTEST_SKIP() << "no unprivileged user to run the checks as (root without a user \"nobody\")";
        }
        user = *found;
        ASSERT_TRUE(home.isValid());
        // The user's own home, which the unprivileged child can reach.
        Own(home.path(), 0700);
    }

    QString DataFolder() const { return home.path() + QStringLiteral("/NotificationsCorvanelle/"); }
    QString Store() const { return DataFolder() + QLatin1String(StoreFileName); }

    // Gives the path to the unprivileged user, with the mode (a link: its owner only).
    void Own(const QString& path, mode_t mode) const {
        ASSERT_EQ(lchown(Path(path).constData(), user.uid, user.gid), 0) << path.toStdString();
        struct stat status {};
        ASSERT_EQ(lstat(Path(path).constData(), &status), 0);
        if (!S_ISLNK(status.st_mode)) {
            ASSERT_EQ(chmod(Path(path).constData(), mode), 0) << path.toStdString();
        }
    }

    void MakeDataFolder(mode_t mode) const {
        ASSERT_TRUE(QDir().mkpath(DataFolder()));
        Own(DataFolder(), mode);
    }

    // What root made in the data folder becomes the user's, modes unchanged.
    void GiveFolderToUser() const {
        for (const QString& entry :
             QDir(DataFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            ASSERT_EQ(lchown(Path(DataFolder() + entry).constData(), user.uid, user.gid), 0);
    }

    QStringList EntriesBesideTheLock() const {
        QStringList entries = QDir(DataFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        entries.removeAll(
            QFileInfo(SingleInstanceGuard::LockFilePath(DataFolder(), QString::fromUtf8(NotifierInstanceName)))
                .fileName());
        return entries;
    }

    // The checks run as the user in a child process.
    QString StartUpAsUser(const QString& dataFolder) const {
        return RunAsUser(user, [dataFolder] { return StartUp(dataFolder); });
    }

    UnprivilegedUser user{};
    QTemporaryDir home;
};

std::string Sha(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// Expects a refusal in the start-up's words that holds `says`.
void ExpectRefusal(const QString& answer, const QString& says) {
    EXPECT_TRUE(answer.startsWith(QStringLiteral("Notifications de Corvanelle : "))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(says)) << answer.toStdString() << "\nshould say: " << says.toStdString();
    EXPECT_FALSE(answer.contains(QStringLiteral("[child]"))) << answer.toStdString();
}

// A data folder that anyone else may write to is refused (as ssh refuses its own): the
// other user could remove the lock or put links in place of the store and the feed files.
TEST_F(StartUpRefusalTest, TheDataFolderMustBeTheUsersOwnAndWritableByTheUserAlone) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString says;  // Starts, or what the refusal says
        std::function<void()> check = [] {};
    };
    const QString outside = home.path() + QStringLiteral("/ailleurs");
    const QString folder = QStringLiteral("le dossier de données « %1 » ").arg(DataFolder());
    const std::vector<Case> cases = {
        {"missing: made for the user alone", [] {}, Starts,
         [&] {
             struct stat status {};
             ASSERT_EQ(stat(Path(DataFolder()).constData(), &status), 0);
             EXPECT_EQ(status.st_mode & 07777, 0700u);
             EXPECT_EQ(status.st_uid, user.uid);
             EXPECT_TRUE(QFile::exists(Store()));
         }},
        {"the user's own, 0700", [&] { MakeDataFolder(0700); }, Starts},
        {"the user's own, readable by others (0755)", [&] { MakeDataFolder(0755); }, Starts},
        {"another user's", [&] { ASSERT_TRUE(QDir().mkpath(DataFolder())); },
         folder + QStringLiteral("appartient à un autre utilisateur"), [&] { EXPECT_FALSE(QFile::exists(Store())); }},
        {"group-writable", [&] { MakeDataFolder(0770); }, folder + QStringLiteral("peut être modifié par d'autres"),
         [&] { EXPECT_FALSE(QFile::exists(Store())); }},
        {"writable by others", [&] { MakeDataFolder(0703); },
         folder + QStringLiteral("peut être modifié par d'autres")},
        {"writable by others, sticky", [&] { MakeDataFolder(01777); },
         folder + QStringLiteral("peut être modifié par d'autres")},
        {"a file in its place",
         [&] {
             WriteFile(home.path() + QStringLiteral("/NotificationsCorvanelle"), "x");
             Own(home.path() + QStringLiteral("/NotificationsCorvanelle"), 0600);
         },
         folder + QStringLiteral("ne peut pas être créé")},
        {"the user's own but read-only: no lock can be made", [&] { MakeDataFolder(0500); },
         QStringLiteral("le verrou « %1 » ne peut pas être créé ni pris (permission refusée)")
             .arg(SingleInstanceGuard::LockFilePath(DataFolder(), QString::fromUtf8(NotifierInstanceName)))},
        {"the store a link to a file of the user's",
         [&] {
             MakeDataFolder(0700);
             WriteFile(outside, "fichier de l'utilisateur");
             Own(outside, 0600);
             ASSERT_TRUE(QFile::link(outside, Store()));
             Own(Store(), 0);
         },
         QStringLiteral("« %1 » ne peut pas servir : c'est un lien symbolique").arg(Store()),
         [&] { EXPECT_EQ(ContentOf(outside), QByteArray("fichier de l'utilisateur")); }},
        {"the store a link to nothing",
         [&] {
             MakeDataFolder(0700);
             ASSERT_TRUE(QFile::link(outside, Store()));
             Own(Store(), 0);
         },
         QStringLiteral("« %1 » ne peut pas servir : c'est un lien symbolique").arg(Store()),
         [&] { EXPECT_FALSE(QFile::exists(outside)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataFolder()).removeRecursively();
        QFile::remove(home.path() + QStringLiteral("/NotificationsCorvanelle"));
        QFile::remove(outside);
        if (std::string(c.name) == "another user's" && geteuid() != 0) {
            std::printf("skipped \"%s\": making another user's folder needs root\n", c.name);
            continue;
        }
        c.prepare();
        const QString answer = StartUpAsUser(DataFolder());
        if (c.says == Starts)
            EXPECT_EQ(answer.toStdString(), Starts.toStdString());
        else
            ExpectRefusal(answer, c.says);
        // No cause of another kind is given.
        EXPECT_FALSE(c.says != Starts && !c.says.contains(QStringLiteral("verrou")) &&
                     answer.contains(QStringLiteral("fichier ordinaire de l'utilisateur")))
            << answer.toStdString();
        c.check();
        chmod(Path(DataFolder()).constData(), 0700);
    }
}

// Mounts a small file system at the path for the user while it lives; fails quietly.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& path, const UnprivilegedUser& user) : path(Path(path)) {
        const QByteArray options =
            QStringLiteral("size=16k,mode=0700,uid=%1,gid=%2").arg(user.uid).arg(user.gid).toLatin1();
        mounted = mount("tmpfs", this->path.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted)
            umount2(path.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Mounted() const { return mounted; }

private:
    QByteArray path;
    bool mounted = false;
};

// A store that cannot be used is said in French, naming the file and why, and is left as it
// was, byte for byte; nothing hangs on it.
TEST_F(StartUpRefusalTest, AStoreThatCannotBeUsedIsSaidAndLeftUntouched) {
    struct Case {
        const char* name;
        std::function<void()> plant;  // puts the store in place, in the user's 0700 data folder
        QString says;
        mode_t folderMode = 0700;
    };
    const QString store = QStringLiteral("le fichier de données « %1 » ne peut pas servir : ").arg(Store());
    const std::vector<Case> cases = {
        {"text", [&] { WriteFile(Store(), "Ceci n'est pas une base de données.\n"); },
         store + QStringLiteral("ce n'est pas une base de données")},
        {"damaged database",
         [&] {
             MakeSqliteFile(Store(), "CREATE TABLE TableURL (ID INTEGER PRIMARY KEY, Name TEXT);");
             QFile file(Store());
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(100);
             file.write(QByteArray(3996, '\x55'));
         },
         store + QStringLiteral("ce n'est pas une base de données, ou elle est endommagée")},
        {"folder", [&] { ASSERT_TRUE(QDir().mkpath(Store())); },
         store + QStringLiteral("ce n'est pas un fichier ordinaire")},
        {"FIFO", [&] { ASSERT_EQ(mkfifo(Path(Store()).constData(), 0600), 0); },
         store + QStringLiteral("ce n'est pas un fichier ordinaire")},
        {"another program's database",
         [&] {
             MakeSqliteFile(Store(),
                            "CREATE TABLE contacts (nom TEXT, courriel TEXT);"
                            "INSERT INTO contacts VALUES ('Anne', 'anne@example.org');");
         },
         store + QStringLiteral("c'est la base de données d'un autre programme")},
        {"our tables with other columns",
         [&] {
             MakeSqliteFile(Store(),
                            "CREATE TABLE TableURL (ID INTEGER PRIMARY KEY, Adresse TEXT);"
                            "INSERT INTO TableURL VALUES (1, 'https://example.org/');");
         },
         store + QStringLiteral("ses tables n'ont pas la forme attendue")},
        {"read-only file",
         [&] {
             MakeSqliteFile(Store(), "CREATE TABLE TabIeInfo (Champs VARCHAR(10), Donnees VARCHAR(30));");
             ASSERT_EQ(chmod(Path(Store()).constData(), 0400), 0);
         },
         store + QStringLiteral("il ne peut pas être créé ou modifié (lecture seule)")},
        {"file the user cannot open",
         [&] {
             MakeSqliteFile(Store(), "CREATE TABLE TabIeInfo (Champs VARCHAR(10), Donnees VARCHAR(30));");
             ASSERT_EQ(chmod(Path(Store()).constData(), 0000), 0);
         },
         store + QStringLiteral("il ne peut pas être ouvert (permission refusée).")},
        {"read-only folder at the first start",
         [&] {
             const QString lock =
                 SingleInstanceGuard::LockFilePath(DataFolder(), QString::fromUtf8(NotifierInstanceName));
             WriteFile(lock, "");
             ASSERT_EQ(chmod(Path(lock).constData(), 0600), 0);
         },
         store + QStringLiteral("il ne peut pas être créé ou modifié (lecture seule)"), 0500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chmod(Path(DataFolder()).constData(), 0700);
        QDir(DataFolder()).removeRecursively();
        MakeDataFolder(0700);
        c.plant();
        GiveFolderToUser();
        Own(DataFolder(), c.folderMode);
        const QStringList before = EntriesBesideTheLock();
        const QByteArray bytesBefore = QFileInfo(Store()).isFile() ? ContentOf(Store()) : QByteArray();

        ExpectRefusal(StartUpAsUser(DataFolder()), c.says);

        if (QFileInfo(Store()).isFile()) {
            EXPECT_EQ(Sha(ContentOf(Store())), Sha(bytesBefore));
        }
        // Nothing was made beside it: no journal, no log.
        EXPECT_EQ(EntriesBesideTheLock(), before);
    }
}

// A disk that fills while the first start makes the store: said as such.
TEST_F(StartUpRefusalTest, AFullDiskAtTheFirstStartIsSaid) {
    const QString small = home.path() + QStringLiteral("/petit");
    ASSERT_TRUE(QDir().mkpath(small));
    Own(small, 0700);
    const SmallFileSystem fileSystem(small, user);
    if (!fileSystem.Mounted()) {
        GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    }
    const QString dataFolder = small + QStringLiteral("/NotificationsCorvanelle/");
    ExpectRefusal(
        RunAsUser(user, [dataFolder] { return StartUp(dataFolder); }),
        QStringLiteral("le fichier de données « %1BDD.adb » ne peut pas servir : le disque est plein").arg(dataFolder));
}

}  // namespace
