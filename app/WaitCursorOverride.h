#pragma once

// Shows the waiting cursor over the program's windows while it lives, for work that must stay
// on the main thread. Main thread only; without a GUI application it does nothing.
class WaitCursorOverride {
public:
    WaitCursorOverride();
    ~WaitCursorOverride();
    WaitCursorOverride(const WaitCursorOverride&) = delete;
    WaitCursorOverride& operator=(const WaitCursorOverride&) = delete;

private:
    bool shown = false;
};
