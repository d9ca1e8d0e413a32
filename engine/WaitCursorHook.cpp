#include "WaitCursorHook.h"

#include <atomic>

namespace {

std::atomic<WaitCursorHook*> installedHook{nullptr};

}  // namespace

void SetWaitCursorHook(WaitCursorHook* hook) {
    installedHook = hook;
}

WaitCursorHook* CurrentWaitCursorHook() {
    return installedHook;
}
