#include "ProcessStarter.h"

#include "ReplaceableHook.h"

#include <QDir>
#include <QProcess>

namespace {

ReplaceableHook<bool(const QString&, const QStringList&)>& starter =
    *new ReplaceableHook<bool(const QString&, const QStringList&)>;

}  // namespace

bool StartDetachedProcess(const QString& program, const QStringList& arguments) {
    if (!QDir::isAbsolutePath(program))
        return false;
    if (const ProcessStarterFunction installed = starter.Installed())
        return installed(program, arguments);
    return QProcess::startDetached(program, arguments);
}

ProcessStarterFunction SetProcessStarter(ProcessStarterFunction replacement) {
    return starter.Replace(std::move(replacement));
}
