#include "UpdateCheck.h"

#include "InstallerSignature.h"
#include "InstallerStart.h"
#include "MessageBox.h"
#include "OutilHttp.h"
#include "TInfoNotification.h"
#include "TThreadUpdate.h"

#include <QTimer>
#include <QWidget>

UpdateCheck::UpdateCheck(QTimer& updateTimer, QWidget& updateButton, NoticeSink noticeSink, UpdateSource updateSource)
    : timer(updateTimer), button(updateButton), queueNotice(std::move(noticeSink)), source(std::move(updateSource)) {}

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
    thread->SetOnTerminate(context, [onEnd = std::move(onEnd)](TThread*) { onEnd(); });
    thread->SetFreeOnTerminate(true);
}

void UpdateCheck::Finish(const QString& installerPath) {
    if (!HasVerifiedInstaller(installerPath)) {
        timer.start();
        return;
    }
    button.setVisible(true);
    timer.stop();
    queueNotice(MakeNotice(installerPath));
}

bool UpdateCheck::StartInstaller(const QString& installerPath, const QString& installFolder) {
    if (!HasVerifiedInstaller(installerPath)) {
        ShowMessage(QStringLiteral("Aucune maj dispo"));
        button.setVisible(false);
        return false;
    }
    // Whether it could start is not looked at: the notifier ends all the same.
    StartVerifiedInstaller(installerPath, installFolder, source.PublicKey);
    return true;
}

bool UpdateCheck::HasVerifiedInstaller(const QString& installerPath) const {
    return KeepVerifiedInstaller(installerPath, source.PublicKey);
}
