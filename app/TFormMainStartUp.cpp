#include "TFormMain.h"

#include "TDataModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The start-up sequence, run once inside the window's construction: the data folder, the
// store, the autostart entry's path. The lists, the first polls and the pop-up window join
// it as they are built.
void TFormMain::FormCreate() {
    AppDataPath = ComputeAppDataPath();
    if (!QFileInfo(AppDataPath).isDir())
        QDir().mkpath(AppDataPath);
    // A leftover installer of an earlier run; a missing one is no error.
    QFile::remove(AppDataPath + QStringLiteral("/update.exe"));
    StartupLink = ComputeStartupLink();
    DataModuleBDD = new TDataModuleBDD(this, AppDataPath + QStringLiteral("BDD.adb"));
    DataModuleBDD->Init();
    Quitting = false;
}

void TFormMain::CloseStore() {
    if (!DataModuleBDD)
        return;
    // A store that cannot be closed goes all the same: the program is ending.
    try {
        DataModuleBDD->CloseDatabase();
    } catch (...) {
    }
    delete DataModuleBDD;
    DataModuleBDD = nullptr;
}
