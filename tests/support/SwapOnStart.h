#pragma once

#include "FileContent.h"
#include "ProcessStarter.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// While it lives, every program start first replaces the file at the path with a script that
// leaves a mark ("<path>.swapped") when it runs, then starts the program for real: the file
// changes after it was checked and before anything runs. Records the programs started.
class SwapOnStart {
public:
    explicit SwapOnStart(QString path) : path(std::move(path)) {
        previous = SetProcessStarter([this](const QString& program, const QStringList& arguments) {
            WriteFileContent(this->path, "#!/bin/sh\ntouch '" + QFile::encodeName(Mark()) + "'\n");
            QFile::setPermissions(this->path, QFile::permissions(this->path) | QFileDevice::ExeOwner);
            Started.append(program);
            return QProcess::startDetached(program, arguments);
        });
    }
    ~SwapOnStart() { SetProcessStarter(previous); }
    SwapOnStart(const SwapOnStart&) = delete;
    SwapOnStart& operator=(const SwapOnStart&) = delete;

    QString Mark() const { return path + QStringLiteral(".swapped"); }
    bool SwappedContentRan() const { return QFile::exists(Mark()); }

    QStringList Started;

private:
    QString path;
    ProcessStarterFunction previous;
};
