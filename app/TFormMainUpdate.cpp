#include "TFormMain.h"

#include "TFormNotif.h"
#include "TInfoNotification.h"
#include "TNotifierApplication.h"
#include "UpdateCheck.h"

#include <QCoreApplication>
#include <QTimer>
#include <QToolButton>

namespace {

// The pop-up window learns which installer the check verified, then takes the notice.
void QueueUpdateNotice(std::unique_ptr<TInfoNotification> notice, const VerifiedInstaller& installer) {
    if (!FormNotif)
        return;
    FormNotif->SetVerifiedInstaller(installer);
    FormNotif->AddNotification(std::move(notice));
}

}  // namespace

// The pop-up's update road trusts the same key as the check.
void TFormMain::SetUpdateSource(UpdateSource source) {
    updateSource = std::move(source);
    updateCheck.reset();
    if (FormNotif)
        FormNotif->SetInstallerPublicKey(updateSource.PublicKey);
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
