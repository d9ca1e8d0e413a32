/*
 * Provides the desktop services on freedesktop conventions. A special-folder name is looked up in
 * SpecialFolders, and its number selects a path function in counterparts. Shortcuts are written as
 * desktop entries through QSaveFile. Files are moved into the home trash with QFile::moveToTrash,
 * and recent documents go through the recently used list functions.
 */
#include "kqzDialogsMolv.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include "DesktopEntry.h"
#include "RecentlyUsedList.h"
#include "XdgDirectories.h"

// The number only links a name to its entry in counterparts. A number with no entry there, such as
// 10 for "Recycle Bin", makes GetSpecialFolderPathMOLV return empty text.
const std::array<TSpecialFolderInfo, 33> SpecialFolders{{
    {u"Alt Startup", 29},
    {u"Application Data", 26},
    {u"Recycle Bin", 10},
    {u"Common Alt Startup", 30},
    {u"Common Desktop", 25},
    {u"Common Favorites", 31},
    {u"Common Programs", 23},
    {u"Common Start Menu", 22},
    {u"Common Startup", 24},
    {u"Controls", 3},
    {u"Cookies", 33},
    {u"Desktop", 0},
    {u"Desktop Directory", 16},
    {u"Drives", 17},
    {u"Favorites", 6},
    {u"Fonts", 20},
    {u"History", 34},
    {u"Internet", 1},
    {u"Internet Cache", 32},
    {u"Network Neighborhood", 19},
    {u"Network Top", 18},
    {u"Personal", 5},
    {u"Printers", 4},
    {u"Printer Links", 27},
    {u"Programs", 2},
    {u"Recent Documents", 8},
    {u"Send To", 9},
    {u"Start Menu", 11},
    {u"Startup", 7},
    {u"Templates", 21},
    {u"MES_IMAGES", 39},
    {u"COMMON_APPLICATION_DATA", 35},
    {u"Program_File", 38},
}};

namespace {

QString UserAutostart() {
    return XdgConfigHome() + QStringLiteral("/autostart");
}
// System-wide folders use only the first entry of the XDG search list.
QString SystemAutostart() {
    return XdgConfigDirs().constFirst() + QStringLiteral("/autostart");
}
QString UserApplications() {
    return XdgDataHome() + QStringLiteral("/applications");
}
QString SystemApplications() {
    return XdgDataDirs().constFirst() + QStringLiteral("/applications");
}
QString Desktop() {
    return XdgUserDirectory(QStringLiteral("DESKTOP"), QStringLiteral("Desktop"));
}

// The counterpart of each folder number on this system. Folders that are virtual (they
// have no path: the trash view, the control panel, the computer, the network, the
// printers) or that have no equivalent here are absent and give empty text.
struct FolderCounterpart {
    // Matched against TSpecialFolderInfo::ID.
    int ID;
    // Called again on every lookup, so the path is computed fresh each time and never stored.
    QString (*Path)();
};

// Searched in order, and the first entry with the wanted ID decides. Several IDs share one
// function: 0 and 16 both give the desktop, and 7 and 29 both give the user's autostart folder.
const FolderCounterpart counterparts[] = {
    {29, UserAutostart},
    {26, XdgDataHome},
    {30, SystemAutostart},
    {23, SystemApplications},
    {22, SystemApplications},
    {24, SystemAutostart},
    {0, Desktop},
    {16, Desktop},
    {20, [] { return XdgDataHome() + QStringLiteral("/fonts"); }},
    {32, XdgCacheHome},
    {5, [] { return XdgUserDirectory(QStringLiteral("DOCUMENTS"), QStringLiteral("Documents")); }},
    {2, UserApplications},
    {11, UserApplications},
    {7, UserAutostart},
    {21, [] { return XdgUserDirectory(QStringLiteral("TEMPLATES"), QStringLiteral("Templates")); }},
    {39, [] { return XdgUserDirectory(QStringLiteral("PICTURES"), QStringLiteral("Pictures")); }},
    {35, [] { return XdgDataDirs().constFirst(); }},
    {38, [] { return QStringLiteral("/opt"); }},
};

// Upper-cases the ASCII letters a to z only.
QString AsciiUpper(const QString& text) {
    // Folding only a to z keeps every other character exact, so "é" and "É" stay different, as the
    // header promises.
    QString upper = text;
    for (QChar& character : upper) {
        if (character >= u'a' && character <= u'z')
            character = QChar(character.unicode() - (u'a' - u'A'));
    }
    return upper;
}

}  // namespace

// For example, "startup" folds to "STARTUP" and matches "Startup" (7), whose counterpart is
// UserAutostart. The first name that matches ends the search, even when its number has no
// counterpart.
QString GetSpecialFolderPathMOLV(const QString& name, bool create) {
    const QString wanted = AsciiUpper(name);
    for (const TSpecialFolderInfo& folder : SpecialFolders) {
        if (AsciiUpper(folder.Name.toString()) != wanted)
            continue;
        for (const FolderCounterpart& counterpart : counterparts) {
            if (counterpart.ID != folder.ID)
                continue;
            // cleanPath removes doubled separators and any trailing one, so callers that need a
            // separator must add it.
            QString path = QDir::cleanPath(counterpart.Path());
            // The mkpath result is not checked; the path is returned whether or not the folder
            // could be made.
            if (create)
                QDir().mkpath(path);
            return path;
        }
        return {};
    }
    return {};
}

// The folder path comes back without a trailing separator, so one is added before the subfolder
// name, and the result ends with "/".
QString NotifierDataFolder() {
    return GetSpecialFolderPathMOLV(QStringLiteral("Application Data"), true) +
           QStringLiteral("/NotificationsCorvanelle/");
}

void CreateLink(const QString& targetPath, const QString& linkFile, const QString& description,
                const QString& arguments, const QString& icon) {
    // The entry's name is the file name without its last suffix: "notes.app.desktop" gives
    // "notes.app".
    const QString name = QFileInfo(linkFile).completeBaseName();
    // QSaveFile writes to a temporary file and replaces linkFile only on commit, so a failed write
    // leaves any earlier file as it was.
    QSaveFile file(linkFile);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // splitCommand honours double quotes: -a "b c" gives the two arguments -a and b c.
    file.write(DesktopEntryText(name, description, icon, targetPath, QProcess::splitCommand(arguments)));
    file.commit();
}

bool RecycleFile(const QString& fileName) {
    const QFileInfo file(fileName);
    if (!file.exists())
        return false;
    // The home trash must exist before the move: when Qt cannot set it up, it moves the
    // file into "files/" below the current folder instead of failing.
    const QString trash = XdgDataHome() + QStringLiteral("/Trash");
    // A trash folder created here is made readable, writable and searchable by its owner alone. An
    // existing one keeps its permissions.
    if (!QFileInfo::exists(trash) && QDir().mkpath(trash))
        QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Both subfolders must exist for the move to go into the home trash.
    if (!QDir().mkpath(trash + QStringLiteral("/files")) || !QDir().mkpath(trash + QStringLiteral("/info")))
        return false;
    return QFile::moveToTrash(file.absoluteFilePath());
}

void AddToRecentDocs(const QString& fileName) {
    // Falls back to a fixed application name when none is set.
    QString application = QCoreApplication::applicationName();
    if (application.isEmpty())
        application = QStringLiteral("notifications-corvanelle");
    // The time is stored in UTC.
    AddRecentlyUsed(RecentlyUsedListPath(), fileName, application, QDateTime::currentDateTimeUtc());
}

void ClearRecentDocs() {
    ClearRecentlyUsed(RecentlyUsedListPath());
}
