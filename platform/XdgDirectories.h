#pragma once

#include <QString>
#include <QStringList>

// The folders of the XDG base directory and user directory conventions, read from the
// environment at each call (tests point the variables at temporary folders). Paths are
// absolute and have no trailing separator. A relative value in a variable is ignored, as
// the convention asks.

// $XDG_DATA_HOME, default ~/.local/share.
QString XdgDataHome();

// $XDG_CONFIG_HOME, default ~/.config.
QString XdgConfigHome();

// $XDG_CACHE_HOME, default ~/.cache.
QString XdgCacheHome();

// $XDG_DATA_DIRS in order of preference, default /usr/local/share then /usr/share.
QStringList XdgDataDirs();

// $XDG_CONFIG_DIRS in order of preference, default /etc/xdg.
QStringList XdgConfigDirs();

// A user folder of xdg-user-dirs ("DESKTOP", "DOCUMENTS", "PICTURES", "TEMPLATES", ...)
// as set in $XDG_CONFIG_HOME/user-dirs.dirs; when the file does not set it, the home
// folder followed by fallbackName.
QString XdgUserDirectory(const QString& key, const QString& fallbackName);
