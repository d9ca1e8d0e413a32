#include "NotifierProcess.h"
#include "NotifierEntry.h"
#include "NotifierStore.h"
#include "SingleInstanceGuard.h"
#include "TDataModule.h"
#include "XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

const QString WindowClass = QStringLiteral("notifications-corvanelle");

// Waits until the notifier has written text on its standard error, or has ended.
bool WaitForError(NotifierProcess& notifier, const QString& text) {
    return XvfbSession::WaitFor([&] {
               notifier.Process().waitForReadyRead(10);
               return notifier.Errors().contains(text) || !notifier.Running();
           }) &&
           notifier.Errors().contains(text);
}

QByteArray ContentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes of a small SQLite database of another program: one table of contacts.
QByteArray ForeignDatabase() {
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("contacts.db")));
    sqlite3* connection = nullptr;
    sqlite3_open(path.constData(), &connection);
    sqlite3_exec(connection,
                 "CREATE TABLE contacts (nom TEXT, courriel TEXT);"
                 "INSERT INTO contacts VALUES ('Anne', 'anne@example.org');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(connection);
    return ContentOf(QFile::decodeName(path));
}

// Each test has its own X display, tray and user folders, so its notifier is alone in its
// session whatever else runs.
class NotifierProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            session = std::make_unique<XvfbSession>();
        } catch (const std::exception& error) {
            FAIL() << "no X session for the test: " << error.what();
        }
    }

    // Starts a notifier and waits for its icon in the tray.
    std::unique_ptr<NotifierProcess> StartInTray(QString* trayIcon) {
        auto notifier = std::make_unique<NotifierProcess>(*session);
        // The tray embeds the icon's window, then maps it: the icon shows once it is viewable.
        const bool shown = XvfbSession::WaitFor([&] {
            *trayIcon = session->TrayIconWindow(WindowClass);
            return (!trayIcon->isEmpty() && session->IsViewable(*trayIcon)) || !notifier->Running();
        });
        EXPECT_TRUE(shown && !trayIcon->isEmpty()) << notifier->Errors().toStdString();
        return notifier;
    }

    QStringList VisibleWindows() const {
        return session->Search({QStringLiteral("--onlyvisible"), QStringLiteral("--classname"), WindowClass});
    }

    // Starts a notifier that must refuse to start with a box: sees the box and no tray icon,
    // answers the box, and expects the end with 1 and the message as the first line on the
    // standard error (a sanitizer build may add its own report after it).
    void ExpectRefusedStart(const QString& message);

    void Xdotool(const QStringList& arguments) const {
        int exitCode = 0;
        session->Run(QStringLiteral("xdotool"), arguments, &exitCode);
        EXPECT_EQ(exitCode, 0) << arguments.join(QLatin1Char(' ')).toStdString();
    }

    std::unique_ptr<XvfbSession> session;
};

TEST_F(NotifierProcessTest, StartsHiddenInTheTrayAndQuitsWithZeroFromTheTrayMenu) {
    QString trayIcon;
    auto notifier = StartInTray(&trayIcon);
    ASSERT_FALSE(trayIcon.isEmpty());
    // Only the tray icon shows that the program runs.
    EXPECT_EQ(VisibleWindows(), QStringList{trayIcon});

    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), trayIcon, QStringLiteral("11"),
             QStringLiteral("11"), QStringLiteral("click"), QStringLiteral("3")});
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return VisibleWindows().size() == 2; })) << "the menu did not open";
    // "Paramètres", then "Quitter l'application".
    Xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_EQ(notifier->WaitForExit(), 0) << notifier->Errors().toStdString();
}

TEST_F(NotifierProcessTest, SecondStartIsRefusedWithAMessageAndEndsWithZero) {
    QString trayIcon;
    auto first = StartInTray(&trayIcon);
    ASSERT_FALSE(trayIcon.isEmpty());

    NotifierProcess second(*session);
    QStringList boxes;
    ASSERT_TRUE(XvfbSession::WaitFor([&] {
        boxes = session->Search(
            {QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Abandon\\.\\.\\.$")});
        return !boxes.isEmpty() || !second.Running();
    }));
    ASSERT_EQ(boxes.size(), 1) << second.Errors().toStdString();
    // The box waits for its OK: the second start has not ended on its own.
    EXPECT_TRUE(second.Running());
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), boxes.first()});
    Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_EQ(second.WaitForExit(), 0) << second.Errors().toStdString();

    // The first notifier saw nothing: still running, still only its tray icon.
    EXPECT_TRUE(first->Running());
    EXPECT_EQ(session->TrayIconWindow(WindowClass), trayIcon);
    EXPECT_EQ(VisibleWindows(), QStringList{trayIcon});
}

// The real notifier on the session, its environment changed as given (an empty value: unset).
std::unique_ptr<QProcess> StartWith(const XvfbSession& session,
                                    const std::vector<std::pair<QString, QString>>& changes = {}) {
    QProcessEnvironment environment = session.Environment();
    for (const auto& [variable, value] : changes) {
        if (value.isEmpty())
            environment.remove(variable);
        else
            environment.insert(variable, value);
    }
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->start(NotifierProcess::ExecutablePath(), {});
    EXPECT_TRUE(process->waitForStarted(10000));
    return process;
}

// The visible window of that exact name, once it shows, or empty text once the process has ended.
QString WaitForWindowOf(const XvfbSession& session, const QProcess& process, const QString& name) {
    QStringList windows;
    XvfbSession::WaitFor([&] {
        windows = session.Search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                  QLatin1Char('^') + QRegularExpression::escape(name) + QLatin1Char('$')});
        return !windows.isEmpty() || process.state() == QProcess::NotRunning;
    });
    return windows.size() == 1 ? windows.first() : QString();
}

int ExitCodeOf(QProcess& process) {
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(10000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void NotifierProcessTest::ExpectRefusedStart(const QString& message) {
    auto notifier = StartWith(*session);
    const QString box = WaitForWindowOf(*session, *notifier, QStringLiteral("Notifications de Corvanelle"));
    ASSERT_FALSE(box.isEmpty()) << notifier->readAllStandardError().toStdString();
    EXPECT_TRUE(session->TrayIconWindow(WindowClass).isEmpty());
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
    Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_EQ(ExitCodeOf(*notifier), 1);
    const QString errors = QString::fromLocal8Bit(notifier->readAllStandardError());
    EXPECT_EQ(errors.section(u'\n', 0, 0).toStdString(), message.toStdString());
}

// A start from a terminal without XDG_RUNTIME_DIR, or from another session of the same user,
// would poll into the same data folder and remove the files the first notifier uses.
TEST_F(NotifierProcessTest, SecondStartOnTheSameDataFolderIsRefusedWhateverItsEnvironment) {
    QString trayIcon;
    auto first = StartInTray(&trayIcon);
    ASSERT_FALSE(trayIcon.isEmpty());
    const QString otherFolder = session->Folder(QStringLiteral("HOME")) + QStringLiteral("/autre");
    ASSERT_TRUE(QDir().mkpath(otherFolder));
    const std::vector<std::pair<const char*, std::vector<std::pair<QString, QString>>>> environments = {
        {"no runtime folder",
         {{QStringLiteral("XDG_RUNTIME_DIR"), QString()}, {QStringLiteral("TMPDIR"), otherFolder}}},
        {"another runtime folder", {{QStringLiteral("XDG_RUNTIME_DIR"), otherFolder}}},
    };
    for (const auto& [name, changes] : environments) {
        SCOPED_TRACE(name);
        auto second = StartWith(*session, changes);
        const QString box = WaitForWindowOf(*session, *second, QStringLiteral("Abandon..."));
        EXPECT_FALSE(box.isEmpty()) << second->readAllStandardError().toStdString();
        if (box.isEmpty())
            continue;
        Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
        Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        EXPECT_EQ(ExitCodeOf(*second), 0);
    }
    EXPECT_TRUE(first->Running());
}

// Something planted in place of the lock file: the start says so and ends, and nothing polls.
TEST_F(NotifierProcessTest, StartWithoutASafeLockSaysSoAndEndsWithOne) {
    const QString dataFolder =
        session->Folder(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/NotificationsCorvanelle/");
    ASSERT_TRUE(QDir().mkpath(dataFolder));
    const QString lockFile = SingleInstanceGuard::LockFilePath(dataFolder, QString::fromUtf8(NotifierInstanceName));
    const QString target = session->Folder(QStringLiteral("HOME")) + QStringLiteral("/cible");
    ASSERT_TRUE(QFile::link(target, lockFile));

    ExpectRefusedStart(NoSafeLockMessage(lockFile));
    // Nothing was started on the data folder, and the link was not followed.
    EXPECT_FALSE(QFile::exists(dataFolder + QStringLiteral("BDD.adb")));
    EXPECT_FALSE(QFile::exists(target));
}

// A data folder that others may write to, or a store that is another program's database:
// the start says why on its standard error and in a box, ends with 1 without showing its tray
// icon, and leaves the file as it was.
TEST_F(NotifierProcessTest, StartOnAnUnsafeDataFolderOrAForeignStoreSaysWhyAndEndsWithOne) {
    const QString dataFolder = NotifierDataFolder(*session);
    const QString storeFile = dataFolder + QStringLiteral("BDD.adb");
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString firstLine;
    };
    const std::vector<Case> cases = {
        {"group-writable data folder",
         [&] {
             ASSERT_TRUE(QDir().mkpath(dataFolder));
             ASSERT_TRUE(QFile::setPermissions(dataFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                               QFileDevice::WriteGroup | QFileDevice::ExeGroup));
         },
         QStringLiteral("Notifications de Corvanelle : le dossier de données « %1 » peut être modifié par d'autres "
                        "utilisateurs (il ne doit l'être que par son propriétaire) ; le programme ne démarre pas.")
             .arg(dataFolder)},
        {"another program's database as the store",
         [&] {
             ASSERT_TRUE(QDir().mkpath(dataFolder));
             ASSERT_TRUE(QFile::setPermissions(
                 dataFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
             QFile store(storeFile);
             ASSERT_TRUE(store.open(QIODevice::WriteOnly));
             store.write(ForeignDatabase());
         },
         QStringLiteral("Notifications de Corvanelle : le fichier de données « %1 » ne peut pas servir : c'est la "
                        "base de données d'un autre programme. Il est laissé tel quel ; le programme s'arrête.")
             .arg(storeFile)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const QByteArray storeBefore = ContentOf(storeFile);
        ExpectRefusedStart(c.firstLine);
        EXPECT_EQ(ContentOf(storeFile), storeBefore);
        QDir(dataFolder).removeRecursively();
    }
}

TEST_F(NotifierProcessTest, KilledNotifierDoesNotBlockTheNextStart) {
    QString trayIcon;
    auto first = StartInTray(&trayIcon);
    ASSERT_FALSE(trayIcon.isEmpty());
    kill(static_cast<pid_t>(first->Pid()), SIGKILL);
    first->WaitForExit();
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return session->TrayIconWindow(WindowClass).isEmpty(); }));

    auto next = StartInTray(&trayIcon);
    EXPECT_FALSE(trayIcon.isEmpty());
    EXPECT_TRUE(session->Search({QStringLiteral("--name"), QStringLiteral("^Abandon")}).isEmpty());
    EXPECT_TRUE(next->Running());
}

TEST_F(NotifierProcessTest, EndOfTheSessionEndsTheNotifierAtOnceWithOne) {
    QString trayIcon;
    auto notifier = StartInTray(&trayIcon);
    ASSERT_FALSE(trayIcon.isEmpty());
    kill(static_cast<pid_t>(notifier->Pid()), SIGTERM);
    EXPECT_EQ(notifier->WaitForExit(), 1) << notifier->Errors().toStdString();
}

TEST_F(NotifierProcessTest, TrayMenuStillOpensWhileTheMainWindowAsksWhetherToDeleteAFeed) {
    const QString dataFolder = NotifierDataFolder(*session);
    ASSERT_TRUE(MakeNotifierStore(dataFolder, [](TDataModuleBDD& store) {
        // Enough feeds for the list to scroll: the marks sit beside its scroll bar.
        for (const char* name : {"cousins", "forum", "archives"})
            store.AddFeed(FeedType::User, QLatin1String(name),
                          QStringLiteral("http://127.0.0.1:9/%1.xml").arg(QLatin1String(name)));
    }));
    QString trayIcon;
    auto notifier = StartInTray(&trayIcon);
    ASSERT_FALSE(trayIcon.isEmpty());
    // A left click with an empty pop-up shows the main window.
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), trayIcon, QStringLiteral("11"),
             QStringLiteral("11"), QStringLiteral("click"), QStringLiteral("1")});
    QStringList windows;
    ASSERT_TRUE(XvfbSession::WaitFor([&] {
        windows = session->Search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral("^Notifications de Corvanelle v 6.3$")});
        return !windows.isEmpty();
    }));
    const QString window = windows.first();
    // The "Paramétrage" tab, then the delete mark of the first user feed, third in the feed list;
    // again while the window may still be coming up.
    const bool asked = XvfbSession::WaitFor([&] {
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("160"),
                 QStringLiteral("22"), QStringLiteral("click"), QStringLiteral("1")});
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("300"),
                 QStringLiteral("362"), QStringLiteral("click"), QStringLiteral("1")});
        return XvfbSession::WaitFor([&] { return VisibleWindows().size() == 3; }, 1000);
    });
    ASSERT_TRUE(asked) << "no question: " << VisibleWindows().join(QLatin1Char(' ')).toStdString();

    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), trayIcon, QStringLiteral("11"),
             QStringLiteral("11"), QStringLiteral("click"), QStringLiteral("3")});
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return VisibleWindows().size() == 4; })) << "the menu did not open";
    // "Quitter l'application": the question ends unanswered and the feed stays.
    Xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_EQ(notifier->WaitForExit(), 0) << notifier->Errors().toStdString();
    TDataModuleBDD store(nullptr, dataFolder + QStringLiteral("BDD.adb"));
    store.Init();
    EXPECT_EQ(store.GetFeedNames(FeedType::User).size(), 3u);
    store.CloseDatabase();
}

TEST(NotifierWithoutDisplayTest, SaysInOneFrenchLineThatNoDisplayWasFoundAndEndsWithOne) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, QString>> variables;
    };
    const Case cases[] = {
        {"no display named", {}},
        {"a display with no server", {{"DISPLAY", QStringLiteral(":4093")}}},
        {"X11 asked for, no display named", {{"QT_QPA_PLATFORM", QStringLiteral("xcb")}}},
        {"Wayland asked for, no compositor",
         {{"QT_QPA_PLATFORM", QStringLiteral("wayland")}, {"WAYLAND_DISPLAY", QStringLiteral("wayland-7")}}},
    };
    for (const Case& entry : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
            environment.remove(QLatin1String(variable));
        for (const char* variable : {"HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            environment.insert(QLatin1String(variable), folder.path());
        for (const auto& [variable, value] : entry.variables)
            environment.insert(QLatin1String(variable), value);
        QProcess notifier;
        notifier.setProcessEnvironment(environment);
        notifier.start(NotifierProcess::ExecutablePath(), {});
        ASSERT_TRUE(notifier.waitForFinished(10000)) << entry.name;
        EXPECT_EQ(notifier.exitStatus(), QProcess::NormalExit) << entry.name;
        EXPECT_EQ(notifier.exitCode(), 1) << entry.name;
        EXPECT_EQ(notifier.readAllStandardError().toStdString(),
                  "Notifications de Corvanelle : aucun affichage graphique n'a été trouvé.\n")
            << entry.name;
    }
}

TEST(NotifierWithoutTrayTest, SaysThatNoTrayIsThereYetAndShowsItsIconWhenOneAppears) {
    std::unique_ptr<XvfbSession> session;
    try {
        session = std::make_unique<XvfbSession>(XvfbSession::TrayHost::Later);
    } catch (const std::exception& error) {
        FAIL() << "no X session for the test: " << error.what();
    }
    NotifierProcess notifier(*session);
    const QString notice = QStringLiteral(
        "Notifications de Corvanelle : aucune zone de notification n'est disponible pour l'instant ; "
        "l'icône y apparaîtra dès qu'il y en aura une.\n");
    ASSERT_TRUE(WaitForError(notifier, notice)) << notifier.Errors().toStdString();
    EXPECT_TRUE(notifier.Running());

    session->StartTrayHost();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session->TrayIconWindow(WindowClass).isEmpty(); }))
        << notifier.Errors().toStdString();
    EXPECT_TRUE(notifier.Running());
    EXPECT_EQ(notifier.Errors().count(QStringLiteral("zone de notification")), 1);
}

}  // namespace
