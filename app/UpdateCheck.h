#pragma once

#include "UpdateSource.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QTimer;
class QWidget;
class TInfoNotification;

// The main window's side of the update check: its timer, its update button and the update
// notice it hands to the pop-up window. Main thread only. An installer counts only while its
// detached signature verifies: one that does not is deleted with its signature, never offered
// and never started. The check's worker verifies the download; the main thread reads the
// installer again only right before it starts it, behind the wait cursor.
class UpdateCheck {
public:
    // Takes ownership of the notice (the pop-up window's AddNotification) and learns which
    // installer file was verified, with the version its verified bytes carry.
    using NoticeSink =
        std::function<void(std::unique_ptr<TInfoNotification> notice, const VerifiedInstaller& installer)>;

    UpdateCheck(QTimer& timer, QWidget& button, NoticeSink queueNotice, UpdateSource source = {});
    ~UpdateCheck();
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // The installer's place in the data folder (which ends with a separator).
    static QString InstallerPath(const QString& dataFolder);
    // The update notice for the installer at the path.
    static std::unique_ptr<TInfoNotification> MakeNotice(const QString& installerPath);

    // Switches the timer off and starts a check whose end handler, run on the main thread
    // while both the context and this object live, is onEnd. Nothing keeps the thread; it
    // deletes itself after the handler.
    void Start(const QString& installerPath, QObject* context, std::function<void()> onEnd);
    // The end of a check: shows the button, leaves the timer off and queues the notice when
    // the installer that the last check verified is still the file at the path; otherwise
    // switches the timer on again. Reads no installer.
    void Finish(const QString& installerPath);
    // The button's road: when a verified installer newer than the running notifier waits at
    // the path (KeepInstallerIfNewer), starts it silently into the folder and returns true (the
    // notifier then ends, whether it could start or not); otherwise deletes whatever installer
    // is there, shows "Aucune maj dispo", hides the button and returns false.
    bool StartInstaller(const QString& installerPath, const QString& installFolder);

private:
    QTimer& timer;
    QWidget& button;
    NoticeSink queueNotice;
    UpdateSource source;
    // What the last check's worker verified, handed over by its end handler.
    std::optional<VerifiedInstaller> verifiedByCheck;
    // The context of the workers' end handlers: none runs once this object is gone.
    std::unique_ptr<QObject> endContext;
};
