#include "PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

PrivateFolderCheck NotMade(int error) {
    return {PrivateFolderCheck::Outcome::NotMade, error};
}

PrivateFolderCheck Judge(const struct stat& status) {
    if (!S_ISDIR(status.st_mode))
        return NotMade(ENOTDIR);
    if (status.st_uid != geteuid())
        return {PrivateFolderCheck::Outcome::OwnedByAnother};
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {PrivateFolderCheck::Outcome::WritableByOthers};
    return {PrivateFolderCheck::Outcome::Private};
}

}  // namespace

PrivateFolderCheck MakeOrCheckPrivateFolder(const QString& path) {
    const QString folder = QDir::cleanPath(path);
    const QByteArray name = QFile::encodeName(folder);
    struct stat status {};
    if (stat(name.constData(), &status) == 0)
        return Judge(status);
    if (errno != ENOENT)
        return NotMade(errno);
    const qsizetype separator = folder.lastIndexOf(QLatin1Char('/'));
    // A parent that cannot be made shows in the folder's own making, with its cause.
    if (separator > 0)
        QDir().mkpath(folder.left(separator));
    // Another start may make it at the same moment: what stands there is judged all the same.
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return NotMade(errno);
    if (stat(name.constData(), &status) != 0)
        return NotMade(errno);
    return Judge(status);
}
