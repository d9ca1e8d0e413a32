#include "TFormMain.h"

// Feed settings and autostart: not built yet, the settings page changes nothing.
void TFormMain::BtAddClick() {}

void TFormMain::AdvSmoothListBoxItemImageClick(int) {}

void TFormMain::ChkLanceAutoClick() {}
