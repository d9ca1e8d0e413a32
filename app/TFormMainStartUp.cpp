#include "TFormMain.h"

#include <QDir>
#include <QFileInfo>

// The start-up sequence, run once inside the window's construction. So far it sets up the
// data folder and the autostart entry's path; the store, the lists, the first polls and the
// pop-up window join it as they are built.
void TFormMain::FormCreate() {
    AppDataPath = ComputeAppDataPath();
    if (!QFileInfo(AppDataPath).isDir())
        QDir().mkpath(AppDataPath);
    StartupLink = ComputeStartupLink();
    Quitting = false;
}

void TFormMain::CloseStore() {}
