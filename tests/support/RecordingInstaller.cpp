/*
 * Stands in for an installer with a shell script written at the given path. When run, the script
 * records its working folder and then its arguments, one per line, in "<path>.run". The record is
 * first written to a .part file and then renamed, so a reader never sees a half-written one. The
 * checks look for the record beside the path and also in any installer-* folder next to it, where
 * a copy of the installer may have been run.
 */
#include "RecordingInstaller.h"

#include "FileContent.h"
#include "FixedFileInfo.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

QString RecordPath(const QString& installerPath) {
    return installerPath + QStringLiteral(".run");
}

// The record of a run from the path itself or from a private copy beside it.
QString FindRecord(const QString& installerPath) {
    if (QFile::exists(RecordPath(installerPath)))
        return RecordPath(installerPath);
    const QFileInfo installer(installerPath);
    const QDir folder = installer.absoluteDir();
    // For example, for /d/update.exe, a run of /d/installer-x/update.exe leaves
    // /d/installer-x/update.exe.run.
    for (const QString& copyFolder : folder.entryList({QStringLiteral("installer-*")}, QDir::Dirs)) {
        QString record = RecordPath(folder.filePath(copyFolder + u'/' + installer.fileName()));
        if (QFile::exists(record))
            return record;
    }
    return {};
}

}  // namespace

QByteArray RecordingInstaller::Script() {
    return QByteArrayLiteral(
        "#!/bin/sh\n"
        "record=\"$0.run\"\n"
        "{ pwd; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; } > \"$record.part\"\n"
        "mv \"$record.part\" \"$record\"\n");
}

// The shell stops reading at "exit", before the block's binary bytes.
QByteArray RecordingInstaller::ScriptOfVersion(quint16 major, quint16 minor) {
    const FixedFileInfo block = MakeFixedFileInfo(major, minor, 0, 0);
    return Script() + "exit 0\n" + QByteArray(reinterpret_cast<const char*>(&block), sizeof block) + "\n";
}

RecordingInstaller::RecordingInstaller(QString installerPath, const QByteArray& script)
    : path(std::move(installerPath)) {
    WriteFileContent(path, script);
}

bool RecordingInstaller::WaitUntilRun(int timeoutMilliseconds) const {
    const QDeadlineTimer deadline(timeoutMilliseconds);
    while (!HasRun()) {
        if (deadline.hasExpired())
            return false;
        // Polls every 20 ms; HasRun checks both places again each time.
        QThread::msleep(20);
    }
    return true;
}

bool RecordingInstaller::HasRun() const {
    return !FindRecord(path).isEmpty();
}

void RecordingInstaller::ForgetRun() const {
    QFile::remove(FindRecord(path));
}

QStringList RecordingInstaller::RecordLines() const {
    if (!HasRun())
        return {};
    QStringList lines = QString::fromUtf8(ReadFileContent(FindRecord(path))).split(QLatin1Char('\n'));
    // The record ends with a newline, so the split leaves an empty last item, which is dropped
    // here.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The first line is the folder that pwd printed; the rest are the arguments.
QString RecordingInstaller::WorkingFolder() const {
    const QStringList lines = RecordLines();
    return lines.isEmpty() ? QString() : lines.first();
}

QStringList RecordingInstaller::Arguments() const {
    return RecordLines().mid(1);
}
