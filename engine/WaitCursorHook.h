#pragma once

#include <functional>

// Shows the hourglass while a request that asks for it runs. The installed function is called
// on the requesting thread with true when such a request begins and with false when it ends.
// The screen's cursor belongs to the main thread and requests run on workers, so the program
// installs a function that hands both changes to the main thread. Without one, requests leave
// the cursor alone.
using WaitCursorFunction = std::function<void(bool waiting)>;

// Replaces the function and returns the previous one; an empty function leaves the cursor alone.
WaitCursorFunction SetWaitCursor(WaitCursorFunction function);

// Shows the hourglass for the life of the object when asked, through the installed function.
class WaitCursorScope {
public:
    explicit WaitCursorScope(bool wanted);
    ~WaitCursorScope();
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    // The function that showed the hourglass also puts the cursor back, even if another
    // was installed meanwhile.
    WaitCursorFunction shown;
};
