/*
 * Points HOME and the five XDG folder variables of this process into a temporary folder for the
 * object's lifetime: the constructor saves each variable and then sets it, and the destructor puts
 * each one back as it was.
 */
#include "TemporaryXdgHome.h"

#include <QDir>

namespace {

const char* const variables[] = {"HOME",           "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                 "XDG_CACHE_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};

}  // namespace

TemporaryXdgHome::TemporaryXdgHome() {
    // Whether the variable was set is saved along with its value, so one that was unset is unset
    // again rather than left set to an empty value.
    for (const char* variable : variables)
        saved[variable] = {qEnvironmentVariableIsSet(variable), qgetenv(variable)};
    const QString root = folder.path();
    QDir().mkpath(root + QStringLiteral("/home"));
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(root + QStringLiteral("/share-system:/usr/share")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + QStringLiteral("/xdg-system")));
}

TemporaryXdgHome::~TemporaryXdgHome() {
    for (const auto& [variable, value] : saved) {
        if (value.first)
            qputenv(variable.constData(), value.second);
        else
            qunsetenv(variable.constData());
    }
}
