#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A stand-in installer: a small shell script that, when run, records its working folder and
// its arguments beside itself ("<path>.run"). Tests check what was started, and how; a run of
// the private copy that the installer's start makes ("installer-*/" beside it) counts too.
class RecordingInstaller {
public:
    // The script's text; its record goes beside whatever path it is started from.
    static QByteArray Script();
    // The same script carrying the version block of file version major.minor.0.0 after its
    // end, as a published installer carries one.
    static QByteArray ScriptOfVersion(quint16 major, quint16 minor);

    // Writes the script (Script() or ScriptOfVersion()) to the path without the executable
    // right, as a download leaves it.
    explicit RecordingInstaller(QString path, const QByteArray& script = Script());

    QString Path() const { return path; }
    // Waits until the script has run, for at most the time given; true when it ran.
    bool WaitUntilRun(int timeoutMilliseconds = 10000) const;
    bool HasRun() const;
    // Removes the record of a run, so that the next run can be waited for.
    void ForgetRun() const;
    // What the run recorded (empty before it ran).
    QString WorkingFolder() const;
    QStringList Arguments() const;

private:
    QStringList RecordLines() const;

    QString path;
};
