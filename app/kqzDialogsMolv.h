#pragma once

#include <QString>
#include <QStringView>
#include <array>

#include "Exception.h"

// Desktop services of the notifier: special folders chosen by an English name, shortcut
// files (desktop entries), the trash and the user's recently used documents.
// All functions run on the main thread and keep nothing between calls.

// One row of the table of special folders: the English name callers ask for, and the
// number by which the folder is known.
struct TSpecialFolderInfo {
    QStringView Name;
    int ID;
};

extern const std::array<TSpecialFolderInfo, 33> SpecialFolders;

// Declared for failures of the desktop services; no function of this unit raises it.
class EShellOleError : public Exception {
public:
    using Exception::Exception;
};

// The path of the special folder called name (ASCII letters compared without case, the
// rest exactly), without a trailing separator. "Application Data" is $XDG_DATA_HOME,
// "Startup" is $XDG_CONFIG_HOME/autostart, the others their nearest counterpart; a name
// not in the table, or a folder with no counterpart on this system, gives empty text.
// With create true a missing folder is created.
QString GetSpecialFolderPathMOLV(const QString& name, bool create);

// The notifier's data folder, with its trailing separator: "NotificationsCorvanelle/" in the
// "Application Data" folder, which is created when missing.
QString NotifierDataFolder();

// Writes the shortcut file linkFile: a desktop entry that starts targetPath with the
// given arguments (split like a command line, each passed as one argument; never read by
// a shell). description becomes its comment and icon (a file or an icon name) its icon;
// either is left out when empty. A failure to write is silent.
void CreateLink(const QString& targetPath, const QString& linkFile, const QString& description,
                const QString& arguments, const QString& icon = QString());

// Moves the file to the user's trash. False when it does not exist or cannot be moved.
bool RecycleFile(const QString& fileName);

// Adds the file to the user's recently used documents, keeping the other entries.
void AddToRecentDocs(const QString& fileName);

// Empties the user's recently used documents.
void ClearRecentDocs();
