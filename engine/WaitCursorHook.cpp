/*
 * Keeps one process-wide wait-cursor function that can be replaced. Each scope takes the current
 * function when it begins and calls that same function again when it ends.
 */
#include "WaitCursorHook.h"

#include "ReplaceableHook.h"

namespace {

ReplaceableHook<void(bool)>& WaitCursor() {
    // The hook is made on the heap and never destroyed, so it stays usable while other static
    // objects are torn down.
    static auto& waitCursor = *new ReplaceableHook<void(bool)>;
    return waitCursor;
}

}  // namespace

WaitCursorFunction SetWaitCursor(WaitCursorFunction function) {
    return WaitCursor().Replace(std::move(function));
}

// When the scope is not wanted, shown stays empty, and neither the constructor nor the destructor
// calls anything.
WaitCursorScope::WaitCursorScope(bool wanted) : shown(wanted ? WaitCursor().Current() : WaitCursorFunction()) {
    if (shown)
        shown(true);
}

WaitCursorScope::~WaitCursorScope() {
    if (shown)
        shown(false);
}
