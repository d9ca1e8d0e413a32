#pragma once

// Shows the hourglass (waiting) or puts the cursor back. Requests run on worker threads and
// the cursor belongs to the main thread, so both changes are queued to the main thread's loop.
void ShowWaitCursorOnMainThread(bool waiting);

// Installs ShowWaitCursorOnMainThread as the requests' wait cursor for the rest of the process.
void InstallMainThreadWaitCursor();
