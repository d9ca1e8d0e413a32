#include "SingleInstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

// Slashes and leading dots would change which file the name denotes.
QString FileNamePart(const QString& name) {
    QString part = name;
    part.replace(QLatin1Char('/'), QLatin1Char('_'));
    while (part.startsWith(QLatin1Char('.')))
        part.remove(0, 1);
    return part;
}

QString LockFileName(const QString& name) {
    return FileNamePart(name) + QStringLiteral(".lock");
}

bool OwnedByUserAndWritableByNoOneElse(const struct stat& status) {
    return status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The lock file at the path, opened (and made when missing) only when this user can trust
// it: a regular file of the user's own that no one else can write to, reached without a
// symbolic link. Anything else (another user's file, a link, a FIFO, a folder) gives -1.
int OpenTrustedLockFile(const QString& path) {
    // Non-blocking, so that a FIFO cannot hold the open.
    const int descriptor =
        open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (descriptor < 0)
        return -1;
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && OwnedByUserAndWritableByNoOneElse(status))
        return descriptor;
    close(descriptor);
    return -1;
}

// The user's own folder in the temporary folder, made 0700 when missing; false when what is
// there is not a folder of the user's own that no one else can write to.
bool MakePrivateFolder(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    if (mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    return lstat(encoded.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           OwnedByUserAndWritableByNoOneElse(status);
}

}  // namespace

QString SingleInstanceGuard::LockFilePath(const QString& name) {
    const QString runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeFolder.isEmpty() && QDir(runtimeFolder).exists())
        return QDir(runtimeFolder).filePath(LockFileName(name));
    // The temporary folder is shared by every user: the user id keeps sessions apart.
    return QDir(QDir::tempPath())
        .filePath(FileNamePart(name) + QStringLiteral("-%1.lock").arg(static_cast<qulonglong>(getuid())));
}

QString SingleInstanceGuard::PrivateLockFilePath(const QString& name) {
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("corvanelle-%1/").arg(static_cast<qulonglong>(geteuid())) + LockFileName(name));
}

// In a shared folder another user may have planted something in place of the lock file: the
// private folder then holds it.
SingleInstanceGuard::SingleInstanceGuard(const QString& name) {
    descriptor = OpenTrustedLockFile(LockFilePath(name));
    if (descriptor < 0) {
        const QString privatePath = PrivateLockFilePath(name);
        if (MakePrivateFolder(QFileInfo(privatePath).path()))
            descriptor = OpenTrustedLockFile(privatePath);
    }
    if (descriptor < 0)
        return;
    int result;
    do {
        result = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        state = Result::Acquired;
        return;
    }
    state = errno == EWOULDBLOCK ? Result::AlreadyHeld : Result::NotGuarded;
    close(descriptor);
    descriptor = -1;
}

SingleInstanceGuard::~SingleInstanceGuard() {
    // Closing the descriptor releases the lock; the file stays for the next start.
    if (descriptor >= 0)
        close(descriptor);
}
