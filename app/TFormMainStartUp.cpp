// The start-up sequence of the main window.
#include "TDataModule.h"
#include "TFeedItemDelegate.h"
#include "TFormMain.h"
#include "TFormNotif.h"
#include "TNotificationItemDelegate.h"
#include "TNotifierApplication.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>

void TFormMain::FormCreate() {
    SetUpLists();
    AppDataPath = ComputeAppDataPath();
    QFile::remove(AppDataPath + QStringLiteral("/update.exe"));
    StartupLink = ComputeStartupLink();
    DataModuleBDD = new TDataModuleBDD(this, AppDataPath + QStringLiteral("BDD.adb"));
    DataModuleBDD->Init();
    FillFeedList();
    TimerCorvanelleTimer();
    TimerAutresFluxTimer();
    TimerUpdateTimer();
    Quitting = false;
    ChkLanceAuto->setChecked(QFile::exists(StartupLink));
    FillFeedCombo();
    FormNotif = new TFormNotif(nullptr);
    WirePopup();
}

void TFormMain::CloseStore() {
    try {
        DataModuleBDD->CloseDatabase();
        delete DataModuleBDD;
        DataModuleBDD = nullptr;
    } catch (...) {
        // Shutting down: a store that cannot be closed goes with the process.
    }
}

void TFormMain::SetUpLists() {
    AdvSmoothListBoxItem->setItemDelegate(new TNotificationItemDelegate(ImageList1.value(1), AdvSmoothListBoxItem));
    AdvSmoothListBoxItem->setSpacing(5);
    AdvSmoothListBoxItem->setUniformItemSizes(true);
    AdvSmoothListBoxItem->setCurrentRow(-1);
    auto* feedDelegate = new TFeedItemDelegate(ImageList1.value(0), AdvSmoothListBox);
    AdvSmoothListBox->setItemDelegate(feedDelegate);
    connect(feedDelegate, &TFeedItemDelegate::ItemImageClick, this,
            Guarded(this, [this](int row) { AdvSmoothListBoxItemImageClick(row); }));
}

void TFormMain::WirePopup() {
    connect(FormNotif, &TFormNotif::SettingsClicked, this, Guarded(this, [this] { NotifSettingsClick(); }));
    connect(FormNotif, &TFormNotif::OnRead, this, Guarded(this, [this] { NotifRead(); }));
    connect(FormNotif, &TFormNotif::OnQuit, this, Guarded(this, [this] { Quitterlapplication1Click(); }));
}
