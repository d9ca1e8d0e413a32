#pragma once

#include "Exception.h"
#include "StartUpRefusal.h"

// The notifier's program: one per user and data folder, hidden in the tray, until the quit
// road or the end of the session. Returns the exit code: 1 when no graphical display can be
// reached (said in one line on the standard error), when the data folder is not the user's own
// and writable by the user alone, when the single-instance lock cannot be taken safely or the
// store cannot be used (each said on the standard error and in a box), 0 on every other road
// that returns.
int NotifierMain(int& argc, char** argv);

// The refusal of a second start: warning icon, caption "Abandon...", one OK button.
// Returns when the box is closed.
void ShowAlreadyRunning();

// The application's display of an exception that escaped the start or the message loop:
// error icon, the program's name as caption, the message, one OK button.
void ShowException(const Exception& error);

// The name that one notifier per data folder holds.
extern const char* const NotifierInstanceName;
