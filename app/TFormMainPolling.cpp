#include "TFormMain.h"

// Polls of the feed groups and of one feed: not built yet, the handlers do nothing and the
// timers keep running.
void TFormMain::TimerCorvanelleTimer() {}

void TFormMain::TimerAutresFluxTimer() {}

void TFormMain::BtRefreshClick() {}
