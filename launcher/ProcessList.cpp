#include "ProcessList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

// The kernel marks the link of an executable replaced or removed since the start (as an
// upgrade does while the program runs); the process still runs that program.
const QString DeletedMark = QStringLiteral(" (deleted)");

QString ExecutableFileName(const QString& processFolder) {
    QString target = QFile::symLinkTarget(processFolder + QStringLiteral("/exe"));
    if (target.endsWith(DeletedMark))
        target.chop(DeletedMark.size());
    return QFileInfo(target).fileName();
}

}  // namespace

bool IsProcessRunning(const QString& path, pid_t ownProcessId) {
    const QString wanted = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (wanted.isEmpty())
        return false;
    const QDir processes(QStringLiteral("/proc"));
    const QStringList entries = processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isProcess = false;
        const pid_t processId = entry.toInt(&isProcess);
        if (!isProcess || processId == ownProcessId)
            continue;
        if (ExecutableFileName(processes.filePath(entry)).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsProcessRunning(const QString& path) {
    return IsProcessRunning(path, getpid());
}
