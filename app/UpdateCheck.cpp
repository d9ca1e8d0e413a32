#include "UpdateCheck.h"

#include "InstallerSignature.h"
#include "InstallerStart.h"
#include "MessageBox.h"
#include "NewerInstaller.h"
#include "OutilHttp.h"
#include "TInfoNotification.h"
#include "TThreadUpdate.h"
#include "WaitCursorOverride.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

UpdateCheck::UpdateCheck(QTimer& updateTimer, QWidget& updateButton, NoticeSink noticeSink, UpdateSource updateSource)
    : timer(updateTimer),
      button(updateButton),
      queueNotice(std::move(noticeSink)),
      source(std::move(updateSource)),
      endContext(std::make_unique<QObject>()) {}

UpdateCheck::~UpdateCheck() = default;

QString UpdateCheck::InstallerPath(const QString& dataFolder) {
    // The data folder keeps its trailing separator: the doubled one is read as one.
    return dataFolder + QLatin1Char('/') + QLatin1String(InstallerFileName);
}

std::unique_ptr<TInfoNotification> UpdateCheck::MakeNotice(const QString& installerPath) {
    auto notice = std::make_unique<TInfoNotification>();
    notice->SetTitle(QStringLiteral("Mise à jour"));
    notice->SetDescription(QStringLiteral("Une nouvelle mise à jour est disponible"));
    notice->SetURL(QStringLiteral("Update"));
    notice->SetID(UpdateNoticeID);
    notice->SetMD5(installerPath);
    return notice;
}

void UpdateCheck::Start(const QString& installerPath, QObject* context, std::function<void()> onEnd) {
    timer.stop();
    if (!IsInternetAvailable())
        return;
    auto* thread = new TThreadUpdate(false, installerPath, source);
    thread->SetOnTerminate(endContext.get(),
                           [this, context = QPointer<QObject>(context), onEnd = std::move(onEnd)](TThread* sender) {
                               verifiedByCheck = static_cast<TThreadUpdate*>(sender)->Verified;
                               if (context)
                                   onEnd();
                           });
    thread->SetFreeOnTerminate(true);
}

// The file must still be the one the worker verified: its identity is compared, its bytes
// are not read again.
void UpdateCheck::Finish(const QString& installerPath) {
    if (!verifiedByCheck || FileIdentityAt(installerPath) != verifiedByCheck->Identity) {
        timer.start();
        return;
    }
    button.setVisible(true);
    timer.stop();
    queueNotice(MakeNotice(installerPath), *verifiedByCheck);
}

// The check right before the start reads the installer once; what starts is those bytes, and
// only when their version is newer than the running notifier's, as on the pop-up's road.
bool UpdateCheck::StartInstaller(const QString& installerPath, const QString& installFolder) {
    std::optional<VerifiedInstaller> installer;
    bool newer = false;
    {
        const WaitCursorOverride waiting;
        installer = ReadVerifiedInstaller(installerPath, source.PublicKey);
        newer = KeepInstallerIfNewer(installerPath, installer, QCoreApplication::applicationFilePath());
    }
    if (!newer) {
        ShowMessage(QStringLiteral("Aucune maj dispo"));
        button.setVisible(false);
        return false;
    }
    // Whether it could start is not looked at: the notifier ends all the same.
    StartInstallerCopy(installerPath, *installer, installFolder);
    return true;
}
