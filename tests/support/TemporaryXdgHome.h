#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>

// Points HOME and the XDG folders of this process at a fresh temporary folder while it
// lives, and restores the previous values afterwards.
class TemporaryXdgHome {
public:
    TemporaryXdgHome();
    ~TemporaryXdgHome();
    TemporaryXdgHome(const TemporaryXdgHome&) = delete;
    TemporaryXdgHome& operator=(const TemporaryXdgHome&) = delete;

    // The temporary folder; HOME is Path()/home, XDG_DATA_HOME Path()/data, XDG_CONFIG_HOME
    // Path()/config, XDG_CACHE_HOME Path()/cache, XDG_DATA_DIRS Path()/share-system then
    // /usr/share, XDG_CONFIG_DIRS Path()/xdg-system.
    QString Path() const { return folder.path(); }

private:
    QTemporaryDir folder;
    std::map<QByteArray, std::pair<bool, QByteArray>> saved;
};
