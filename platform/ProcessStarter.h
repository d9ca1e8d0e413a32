#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Starting another program that outlives the notifier: by its full path, with an argument
// vector, never through a shell or a search path. Tests install a recorder.
using ProcessStarterFunction = std::function<bool(const QString& program, const QStringList& arguments)>;

// Starts program (a full path) detached with the installed starter; false when it could
// not be started. A program given without a folder is refused.
bool StartDetachedProcess(const QString& program, const QStringList& arguments);

// Replaces the starter (by default QProcess::startDetached) and returns the previous one.
// An empty function restores the default. Tests use ScopedReplacement (ReplaceableHook.h).
ProcessStarterFunction SetProcessStarter(ProcessStarterFunction starter);
