#pragma once

#include "EventLoopWait.h"
#include "TFormMain.h"

#include <QTimer>

#include <gtest/gtest.h>

// Widget tests of the main window only. Waits until the polls and the update check that the
// window's start began have ended (each end handler switches its timer on again), so that
// no worker outlives the window under test.
inline void WaitForStartPolls(TFormMain& form) {
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return form.TimerCorvanelle->isActive() && form.TimerAutresFlux->isActive() && form.TimerUpdate->isActive();
    }));
}
