#include "TFormMain.h"

// The update check: not built yet, no update is ever offered.
void TFormMain::TimerUpdateTimer() {}

void TFormMain::BtUpdateClick() {}
