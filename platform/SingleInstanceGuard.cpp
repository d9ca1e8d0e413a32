#include "SingleInstanceGuard.h"

#include "PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

// Slashes and leading dots would change which file the name denotes.
QString LockFileName(const QString& name) {
    QString part = name;
    part.replace(QLatin1Char('/'), QLatin1Char('_'));
    while (part.startsWith(QLatin1Char('.')))
        part.remove(0, 1);
    return part + QStringLiteral(".lock");
}

bool OwnedByUserAndWritableByNoOneElse(const struct stat& status) {
    return status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Something other than a regular file of the user's own that no one else can write to
// stands at the path (a link is not followed).
bool SomethingUntrustedStandsAt(const QString& path) {
    struct stat status {};
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return !S_ISREG(status.st_mode) || !OwnedByUserAndWritableByNoOneElse(status);
}

// The lock file at the path, opened (and made when missing) only when this user can trust
// it: a regular file of the user's own that no one else can write to, reached without a
// symbolic link. Anything else (another user's file, a link, a FIFO, a folder) gives -1 with
// the state NotGuarded; a file that cannot be opened or made gives -1 with the state Failed.
int OpenTrustedLockFile(const QString& path, SingleInstanceGuard::Result& state, int& error) {
    // Non-blocking, so that a FIFO cannot hold the open.
    const int descriptor =
        open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (descriptor < 0) {
        error = errno;
        state = SomethingUntrustedStandsAt(path) ? SingleInstanceGuard::Result::NotGuarded
                                                 : SingleInstanceGuard::Result::Failed;
        return -1;
    }
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && OwnedByUserAndWritableByNoOneElse(status))
        return descriptor;
    close(descriptor);
    state = SingleInstanceGuard::Result::NotGuarded;
    return -1;
}

}  // namespace

QString SingleInstanceGuard::LockFilePath(const QString& folder, const QString& name) {
    return QDir(folder).filePath(LockFileName(name));
}

SingleInstanceGuard::SingleInstanceGuard(const QString& folder, const QString& name) {
    MakeOrCheckPrivateFolder(folder);
    descriptor = OpenTrustedLockFile(LockFilePath(folder, name), state, error);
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
    error = errno;
    state = error == EWOULDBLOCK ? Result::AlreadyHeld : Result::Failed;
    close(descriptor);
    descriptor = -1;
}

SingleInstanceGuard::~SingleInstanceGuard() {
    // Closing the descriptor releases the lock; the file stays for the next start.
    if (descriptor >= 0)
        close(descriptor);
}
