/*
 * Starts a detached program through a process-wide replaceable starter that defaults to
 * QProcess::startDetached. A relative program path is refused before any starter sees it, so a
 * test recorder only ever receives absolute paths.
 */
#include "ProcessStarter.h"

#include "ReplaceableHook.h"

#include <QDir>
#include <QProcess>

namespace {

ReplaceableHook<bool(const QString&, const QStringList&)>& Starter() {
    static auto& starter = *new ReplaceableHook<bool(const QString&, const QStringList&)>;
    return starter;
}

}  // namespace

bool StartDetachedProcess(const QString& program, const QStringList& arguments) {
    if (!QDir::isAbsolutePath(program))
        return false;
    if (const ProcessStarterFunction installed = Starter().Current())
        return installed(program, arguments);
    return QProcess::startDetached(program, arguments);
}

ProcessStarterFunction SetProcessStarter(ProcessStarterFunction replacement) {
    return Starter().Replace(std::move(replacement));
}
