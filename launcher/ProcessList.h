#pragma once

#include <QString>

#include <sys/types.h>

// True when a process other than the given one runs an executable whose file name equals
// the file name part of the path, compared whole and without regard to letter case. The
// folders do not matter. Processes whose executable cannot be read (those of other users,
// kernel threads) are not looked at; an empty file name matches nothing.
bool IsProcessRunning(const QString& path, pid_t ownProcessId);

// The same, skipping the calling process.
bool IsProcessRunning(const QString& path);
