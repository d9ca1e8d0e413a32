#include "RecordingInstaller.h"

#include "FileContent.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace {

QString RecordPath(const QString& installerPath) {
    return installerPath + QStringLiteral(".run");
}

}  // namespace

QByteArray RecordingInstaller::Script() {
    return QByteArrayLiteral(
        "#!/bin/sh\n"
        "record=\"$0.run\"\n"
        "{ pwd; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; } > \"$record.part\"\n"
        "mv \"$record.part\" \"$record\"\n");
}

RecordingInstaller::RecordingInstaller(QString installerPath) : path(std::move(installerPath)) {
    WriteFileContent(path, Script());
}

bool RecordingInstaller::WaitUntilRun(int timeoutMilliseconds) const {
    const QDeadlineTimer deadline(timeoutMilliseconds);
    while (!HasRun()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool RecordingInstaller::HasRun() const {
    return QFile::exists(RecordPath(path));
}

QStringList RecordingInstaller::RecordLines() const {
    if (!HasRun())
        return {};
    QStringList lines = QString::fromUtf8(ReadFileContent(RecordPath(path))).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString RecordingInstaller::WorkingFolder() const {
    const QStringList lines = RecordLines();
    return lines.isEmpty() ? QString() : lines.first();
}

QStringList RecordingInstaller::Arguments() const {
    return RecordLines().mid(1);
}
