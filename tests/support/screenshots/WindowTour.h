#pragma once

#include <QString>

// The third tour of `make screenshots`: the notifier's windows under a window manager
// (openbox), in DejaVu Sans and in Noto Sans: main-restored-SET.png, the whole screen once a
// tray click has brought back the main window that was minimised and then covered by another
// program's window; scale2-popup-SET.png and scale2-main-SET.png, the whole 1280x800 screen at
// scale factor 2 with the pop-up, then with the main window that its settings button opened.
void RunWindowTour(const QString& folder);
