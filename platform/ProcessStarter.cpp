#include "ProcessStarter.h"

#include <QDir>
#include <QProcess>

namespace {

ProcessStarterFunction currentStarter;

}  // namespace

bool StartDetachedProcess(const QString& program, const QStringList& arguments) {
    if (!QDir::isAbsolutePath(program))
        return false;
    if (currentStarter)
        return currentStarter(program, arguments);
    return QProcess::startDetached(program, arguments);
}

ProcessStarterFunction SetProcessStarter(ProcessStarterFunction starter) {
    std::swap(currentStarter, starter);
    return starter;
}
