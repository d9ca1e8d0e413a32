#pragma once

#include "EventLoopWait.h"
#include "TFormMain.h"

#include <QTimer>

// Widget tests of the main window only. Waits until the polls and the update check that the
// window's start began have ended (each end handler switches its timer on again; nothing else
// does while they run), so that no worker outlives the window under test. True when they ended.
inline bool WaitForStartPolls(TFormMain& form) {
    return ProcessEventsUntil([&] {
        return form.TimerCorvanelle->isActive() && form.TimerAutresFlux->isActive() && form.TimerUpdate->isActive();
    });
}
