#include "TFormMain.h"

// The feed selector and the notification list: not built yet, the lists stay empty.
void TFormMain::ComboxFeedChange() {}

void TFormMain::AdvSmoothListBoxItemItemClick(int) {}

void TFormMain::NotifRead() {}
