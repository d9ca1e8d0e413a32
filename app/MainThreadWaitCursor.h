#pragma once

#include "WaitCursorHook.h"

// Shows the hourglass for requests that ask for it. Requests run on worker threads and the
// cursor belongs to the main thread, so both changes are queued to the main thread's loop.
class MainThreadWaitCursor : public WaitCursorHook {
public:
    void ShowWaitCursor() override;
    void RestoreCursor() override;
};

// Installs one hook for the rest of the process (it is never removed: workers still running at
// exit are not waited for).
void InstallMainThreadWaitCursor();
