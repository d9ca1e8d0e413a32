#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>
#include <list>
#include <memory>
#include <optional>

#include "ElidedLabel.h"
#include "InstallerSignature.h"
#include "TInfoNotification.h"

class PictureLoader;
class QFrame;
class QLabel;
class QTimer;
class QToolButton;

// The pop-up notification window: a small frameless window that stays on top at the
// bottom right of the primary screen's work area, takes no focus, and presents the held
// notifications one at a time (title, picture, description, the feed's site, and a button
// that opens the article). It holds at most 20 records and owns them. Shown by ShowNext(),
// it moves on by itself every 30000 ms to the next record not yet displayed and hides when
// none is left. For the update notice (UpdateNoticeID) the link button reads "Installer": it makes the
// notifier quit and starts the update launcher.
//
// Main thread only. The main window creates it without a parent, connects the three
// signals below and deletes it at shut-down.
class TFormNotif : public QWidget {
    Q_OBJECT

public:
    // Oldest first; the window owns every record in it.
    using TNotifications = std::list<std::unique_ptr<TInfoNotification>>;

    static constexpr int MaxNotifications = 20;
    static constexpr int AutoAdvanceMilliseconds = 30000;
    // The link text of the update notice.
    static inline const QString UpdateLink = QStringLiteral("Update");

    explicit TFormNotif(QWidget* owner = nullptr);
    ~TFormNotif() override;

    // Takes the record in every case: keeps it at the newest place, or frees it when it is
    // an update notice whose installer is not newer or when its ID is already held. With 20
    // held, the oldest is dropped first. Displays nothing.
    void AddNotification(std::unique_ptr<TInfoNotification> record);
    // Displays the oldest record not yet displayed and shows the window without
    // activating it (then runs the auto-advance timer), or hides the window when none is left.
    void ShowNext();
    int GetCount() const { return static_cast<int>(Notifications.size()); }
    // Presents a held record (null: nothing happens). An update notice whose installer is
    // not newer is discarded instead and nothing on the window changes.
    void Display(TInfoNotification* record);
    // Keeps the update on offer and answers true when the file at the path is still the
    // installer that was verified (see SetVerifiedInstaller) and the version block of its
    // verified bytes is newer than the running notifier's (KeepInstallerIfNewer). Otherwise
    // (not verified, changed since, no version block, or not newer) discards it: deletes the
    // installer with its signature, sets the tag to -1, drops the held update notice and
    // answers false; a missing file gives false and changes nothing. Compares remembered facts
    // only: the installer is not read here.
    bool KeepUpdateIfNewer(const QString& installerPath);
    // The installer that the update check's worker verified, handed over with the update
    // notice; its bytes are not kept. Nothing: no installer counts as verified.
    void SetVerifiedInstaller(std::optional<VerifiedInstaller> installer);

    // ID of the record on display; -1: nothing displayed (or an outdated update notice
    // was just discarded); UpdateNoticeID: the update notice.
    int GetTag() const { return Tag; }
    // The link of the record on display: its URL, or "Update" for the update notice.
    QString GetGoToHint() const { return GoToHint; }
    const TNotifications& GetNotifications() const { return Notifications; }

    // The running notifier's executable: its version is compared with the installer's, its
    // folder holds the update launcher and the placeholder picture, and its path is the
    // launcher's first argument. Default QCoreApplication::applicationFilePath(); tests change it.
    void SetExecutablePath(const QString& path) { ExecutablePath = path; }
    QString GetExecutablePath() const { return ExecutablePath; }
    // The key under which the installer's signature must verify before it is offered and right
    // before the launcher is started. Default: the key built into the program; the main window
    // hands on the key of its update source.
    void SetInstallerPublicKey(const QByteArray& key) { InstallerPublicKey = key; }

    // Components; each one's object name is its member name.
    QFrame* AdvPanel1 = nullptr;
    QWidget* PanelTop = nullptr;
    QToolButton* BtSettings = nullptr;
    QToolButton* BtPrevious = nullptr;
    QToolButton* BtNext = nullptr;
    QToolButton* BtClose = nullptr;
    QWidget* PanelBody = nullptr;
    // The three texts show what fits their places, ending with "…" when cut.
    ElidedLabel* LabelTitle = nullptr;
    QLabel* ImageEnView = nullptr;
    ElidedLabel* LabelDesc = nullptr;
    QWidget* PanelBottom = nullptr;
    QToolButton* BtGoTo = nullptr;
    ElidedLabel* LabelDomain = nullptr;
    QTimer* TimerAuto = nullptr;
    // Fetches the pictures off the main thread; tests replace its fetcher.
    PictureLoader* PictureLoading = nullptr;

public slots:
    // Each time the window is shown: placement, first display, picture fit.
    void FormShow();
    void TimerAutoTimer();
    void BtCloseClick();
    void BtNextClick();
    void BtPreviousClick();
    void BtGoToClick();

signals:
    // The settings button was clicked (the main window hides this window and shows itself).
    void SettingsClicked();
    // The user opened the article on display; GetTag() is its ID.
    void OnRead();
    // Emitted just before the update launcher is started: the notifier must quit.
    void OnQuit();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateComponents();
    void CreateTopPanel();
    void CreateBodyPanel();
    void CreateBottomPanel();
    void PlaceDescription();

    TNotifications::iterator FindID(int id);
    bool IsHeld(const TInfoNotification* record) const;
    void DiscardUpdateNotice();
    void DisplayNeighbour(bool next);
    void ShowPicture(const QString& address);
    void SetPicture(const QImage& picture);
    void FitPicture();
    void StartUpdate();

    TNotifications Notifications;
    int Tag = -1;
    QString GoToHint;
    QString ExecutablePath;
    QByteArray InstallerPublicKey;
    std::optional<VerifiedInstaller> VerifiedUpdate;
    // The picture in the view at the size the loader fitted it to, fitted again when the
    // window shows.
    QImage Picture;
};

// The one pop-up window: made by the main window's start-up sequence, deleted (and set back
// to null) when the main window is destroyed.
extern TFormNotif* FormNotif;
