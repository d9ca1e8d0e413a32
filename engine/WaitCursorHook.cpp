#include "WaitCursorHook.h"

#include "ReplaceableHook.h"

namespace {

ReplaceableHook<void(bool)>& waitCursor = *new ReplaceableHook<void(bool)>;

}  // namespace

WaitCursorFunction SetWaitCursor(WaitCursorFunction function) {
    return waitCursor.Replace(std::move(function));
}

WaitCursorScope::WaitCursorScope(bool wanted) : shown(wanted ? waitCursor.Installed() : WaitCursorFunction()) {
    if (shown)
        shown(true);
}

WaitCursorScope::~WaitCursorScope() {
    if (shown)
        shown(false);
}
