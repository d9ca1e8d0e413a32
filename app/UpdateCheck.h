#pragma once

#include "UpdateSource.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QTimer;
class QWidget;
class TInfoNotification;

// The main window's side of the update check: its timer, its update button and the update
// notice it hands to the pop-up window. Main thread only. An installer counts only while its
// detached signature verifies: one that does not is deleted with its signature, never offered
// and never started.
class UpdateCheck {
public:
    // Takes ownership of the notice (the pop-up window's AddNotification).
    using NoticeSink = std::function<void(std::unique_ptr<TInfoNotification> notice)>;

    UpdateCheck(QTimer& timer, QWidget& button, NoticeSink queueNotice, UpdateSource source = {});

    // The installer's place in the data folder (which ends with a separator).
    static QString InstallerPath(const QString& dataFolder);
    // The update notice for the installer at the path.
    static std::unique_ptr<TInfoNotification> MakeNotice(const QString& installerPath);

    // Switches the timer off and starts a check whose end handler, run on the context's
    // thread, is onEnd. Nothing keeps the thread; it deletes itself after the handler.
    void Start(const QString& installerPath, QObject* context, std::function<void()> onEnd);
    // The end of a check: shows the button, leaves the timer off and queues the notice when
    // a verified installer waits at the path; otherwise switches the timer on again.
    void Finish(const QString& installerPath);
    // The button's road: when a verified installer waits at the path, starts it silently into
    // the folder and returns true (the notifier then ends, whether it could start or not);
    // otherwise shows "Aucune maj dispo", hides the button and returns false.
    bool StartInstaller(const QString& installerPath, const QString& installFolder);

private:
    // True when a verified installer is at the path; a file that fails the check is deleted.
    bool HasVerifiedInstaller(const QString& installerPath) const;

    QTimer& timer;
    QWidget& button;
    NoticeSink queueNotice;
    UpdateSource source;
};
