/*
 * Each function reads its variable at the time of the call and falls back to a path under the home
 * folder or to a fixed list. XdgUserDirectory first looks for the key in user-dirs.dirs under
 * XdgConfigHome.
 */
#include "XdgDirectories.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

QString AbsoluteFromEnvironment(const char* variable, const QString& fallback) {
    const QString value = qEnvironmentVariable(variable);
    // An empty or relative value gives the fallback. cleanPath drops a trailing separator, so
    // "/data/" gives "/data".
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(fallback);
}

QStringList AbsoluteListFromEnvironment(const char* variable, const QStringList& fallback) {
    QStringList folders;
    // "rel:/opt/share/" keeps only "/opt/share"; when no absolute entry is left, the whole
    // fallback list is used.
    for (const QString& folder : qEnvironmentVariable(variable).split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders << QDir::cleanPath(folder);
    }
    return folders.isEmpty() ? fallback : folders;
}

// The value of KEY in a user-dirs.dirs file: a line XDG_KEY_DIR="$HOME/..." or "/...".
QString ReadUserDirsEntry(const QString& key) {
    QFile file(XdgConfigHome() + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    static const QRegularExpression line(QStringLiteral(R"re(^\s*XDG_(\w+)_DIR\s*=\s*"(.*)"\s*$)re"));
    while (!file.atEnd()) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(file.readLine()).trimmed());
        if (!match.hasMatch() || match.captured(1) != key)
            continue;
        QString value = match.captured(2);
        // The quoted value may hold escaped quotes, and these are unescaped first.
        value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        // "$HOME" is five characters long, so "$HOME/Music" becomes the home path followed by
        // "/Music".
        if (value.startsWith(QStringLiteral("$HOME")))
            value = QDir::homePath() + value.mid(5);
        // A value that is still relative is skipped and later lines are tried; the first absolute
        // match wins.
        if (QDir::isAbsolutePath(value))
            return QDir::cleanPath(value);
    }
    return {};
}

}  // namespace

QString XdgDataHome() {
    return AbsoluteFromEnvironment("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
}

QString XdgConfigHome() {
    return AbsoluteFromEnvironment("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
}

QString XdgCacheHome() {
    return AbsoluteFromEnvironment("XDG_CACHE_HOME", QDir::homePath() + QStringLiteral("/.cache"));
}

QStringList XdgDataDirs() {
    return AbsoluteListFromEnvironment("XDG_DATA_DIRS",
                                       {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
}

QStringList XdgConfigDirs() {
    return AbsoluteListFromEnvironment("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
}

QString XdgUserDirectory(const QString& key, const QString& fallbackName) {
    QString configured = ReadUserDirsEntry(key);
    if (!configured.isEmpty())
        return configured;
    // An empty fallbackName gives the home folder itself, because cleanPath drops the trailing
    // separator.
    return QDir::cleanPath(QDir::homePath() + u'/' + fallbackName);
}
