#include "TFormMain.h"

#include "TInfoNotification.h"
#include "TNotifierApplication.h"
#include "UpdateCheck.h"

#include <QCoreApplication>
#include <QTimer>
#include <QToolButton>

// The pop-up window takes the update notice when it is part of the build.
#if __has_include("TFormNotif.h")
#include "TFormNotif.h"
#define CORVANELLE_HAS_POPUP 1
#else
#define CORVANELLE_HAS_POPUP 0
#endif

namespace {

void QueueUpdateNotice(std::unique_ptr<TInfoNotification> notice) {
#if CORVANELLE_HAS_POPUP
    if (FormNotif)
        FormNotif->AddNotification(std::move(notice));
#else
    notice.reset();
#endif
}

}  // namespace

// The pop-up's update road trusts the same key as the check.
void TFormMain::SetUpdateSource(UpdateSource source) {
    updateSource = std::move(source);
    updateCheck.reset();
#if CORVANELLE_HAS_POPUP
    if (FormNotif)
        FormNotif->SetInstallerPublicKey(updateSource.PublicKey);
#endif
}

UpdateCheck& TFormMain::Updates() {
    if (!updateCheck)
        updateCheck = std::make_unique<UpdateCheck>(*TimerUpdate, *BtUpdate, QueueUpdateNotice, updateSource);
    return *updateCheck;
}

// The installer path comes from the data folder as this window holds it now.
void TFormMain::TimerUpdateTimer() {
    Updates().Start(UpdateCheck::InstallerPath(AppDataPath), this,
                    [this] { CallGuarded(this, [this] { ThreadUpdateTerminate(); }); });
}

void TFormMain::ThreadUpdateTerminate() {
    AppDataPath = ComputeAppDataPath();
    Updates().Finish(UpdateCheck::InstallerPath(AppDataPath));
}

// A verified installer is started into the notifier's own folder and the notifier ends.
void TFormMain::BtUpdateClick() {
    AppDataPath = ComputeAppDataPath();
    if (Updates().StartInstaller(UpdateCheck::InstallerPath(AppDataPath), QCoreApplication::applicationDirPath()))
        Quitterlapplication1Click();
}
