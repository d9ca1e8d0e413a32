#include "SingleInstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Slashes and leading dots would change which file the name denotes.
QString FileNamePart(const QString& name) {
    QString part = name;
    part.replace(QLatin1Char('/'), QLatin1Char('_'));
    while (part.startsWith(QLatin1Char('.')))
        part.remove(0, 1);
    return part;
}

}  // namespace

QString SingleInstanceGuard::LockFilePath(const QString& name) {
    const QString runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeFolder.isEmpty() && QDir(runtimeFolder).exists())
        return QDir(runtimeFolder).filePath(FileNamePart(name) + QStringLiteral(".lock"));
    // The temporary folder is shared by every user: the user id keeps sessions apart.
    return QDir(QDir::tempPath())
        .filePath(FileNamePart(name) + QStringLiteral("-%1.lock").arg(static_cast<qulonglong>(getuid())));
}

SingleInstanceGuard::SingleInstanceGuard(const QString& name) {
    const QByteArray path = QFile::encodeName(LockFilePath(name));
    // No symbolic link is followed: in a shared folder another user could plant one.
    descriptor = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
