#pragma once

// Shows the hourglass while a request that asks for it runs. The screen's cursor belongs to
// the main thread and requests run on workers, so the program installs an implementation
// that hands both changes to the main thread. Without one, requests leave the cursor alone.
class WaitCursorHook {
public:
    virtual ~WaitCursorHook() = default;
    // Remembers the current cursor and shows the hourglass. Called on the requesting thread.
    virtual void ShowWaitCursor() = 0;
    // Puts the remembered cursor back. Called on the requesting thread.
    virtual void RestoreCursor() = 0;
};

// Installs the hook (not owned; nullptr removes it). The installer keeps it alive until it
// removes it, and removes it only when no request runs any more.
void SetWaitCursorHook(WaitCursorHook* hook);
WaitCursorHook* CurrentWaitCursorHook();
