// The start-up sequence of the main window.
#include "ItemKeys.h"
#include "OutilAnalyseRSS.h"
#include "PrivateFolder.h"
#include "StartUpCleanUp.h"
#include "StartUpRefusal.h"
#include "TDataModule.h"
#include "TFeedItemDelegate.h"
#include "TFormMain.h"
#include "TFormNotif.h"
#include "TNotificationItemDelegate.h"
#include "TNotifierApplication.h"
#include "UpdateCheck.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>

// Run once inside the window's construction, on the main thread. The store is made and
// initialised here, before any worker starts, so that a new store file is created by the
// main thread alone. A store that cannot be used stops the start-up there, its reason kept
// for the entry to say.
void TFormMain::FormCreate() {
    SetUpLists();
    AppDataPath = ComputeAppDataPath();
    MakeOrCheckPrivateFolder(AppDataPath);
    // A leftover installer of an earlier run and the copies it ran from; a missing one is no
    // error. So are the feed files of polls that an ended run left unfinished.
    QFile::remove(UpdateCheck::InstallerPath(AppDataPath));
    RemoveInstallerCopies(AppDataPath);
    TAnalyseRSS::RemoveLeftOverTempFiles(AppDataPath);
    StartupLink = ComputeStartupLink();
    DataModuleBDD = new TDataModuleBDD(this, AppDataPath + QLatin1String(StoreFileName));
    storeRefusal = StoreRefusal(*DataModuleBDD);
    if (!storeRefusal.isEmpty())
        return;
    FillFeedList();
    // Both feed groups and the update check begin at once.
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

void TFormMain::SetUpLists() {
    AdvSmoothListBoxItem->setItemDelegate(new TNotificationItemDelegate(ImageList1.value(1), AdvSmoothListBoxItem));
    AdvSmoothListBoxItem->setSpacing(5);
    AdvSmoothListBoxItem->setUniformItemSizes(true);
    AdvSmoothListBoxItem->setCurrentRow(-1);
    auto* feedDelegate = new TFeedItemDelegate(ImageList1.value(0), AdvSmoothListBox);
    AdvSmoothListBox->setItemDelegate(feedDelegate);
    connect(feedDelegate, &TFeedItemDelegate::ItemImageClick, this,
            Guarded(this, [this](int row) { AdvSmoothListBoxItemImageClick(row); }));
    // The keyboard's clicks: Enter or Space opens an article, Delete asks to delete a feed
    // that shows the delete symbol.
    connect(new ItemKeys(AdvSmoothListBoxItem, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}), &ItemKeys::Pressed,
            this, Guarded(this, [this](int row) { AdvSmoothListBoxItemItemClick(row); }));
    connect(new ItemKeys(AdvSmoothListBox, {Qt::Key_Delete}), &ItemKeys::Pressed, this, Guarded(this, [this](int row) {
                if (AdvSmoothListBox->item(row)->data(FeedItemRole::DeleteImage).toBool())
                    AdvSmoothListBoxItemImageClick(row);
            }));
}

void TFormMain::WirePopup() {
    FormNotif->SetInstallerPublicKey(updateSource.PublicKey);
    connect(FormNotif, &TFormNotif::SettingsClicked, this, Guarded(this, [this] { NotifSettingsClick(); }));
    connect(FormNotif, &TFormNotif::OnRead, this, Guarded(this, [this] { NotifRead(); }));
    connect(FormNotif, &TFormNotif::OnQuit, this, Guarded(this, [this] { Quitterlapplication1Click(); }));
}
