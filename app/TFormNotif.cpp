#include "TFormNotif.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "ElidedLabel.h"
#include "InstallerSignature.h"
#include "NewerInstaller.h"
#include "NotifierIcons.h"
#include "PictureLoader.h"
#include "ProcessStarter.h"
#include "ScreenPlacement.h"
#include "UpdateCheck.h"
#include "UrlOpener.h"
#include "WaitCursorOverride.h"
#include "kqzDialogsMolv.h"

namespace {

const QString ReadMoreCaption = QStringLiteral("Lire la suite");
const QString InstallCaption = QStringLiteral("Installer");
const QString LauncherName = QStringLiteral("majoreur");
const QString PlaceholderName = QStringLiteral("loadImage.png");

}  // namespace

TFormNotif* FormNotif = nullptr;

TFormNotif::TFormNotif(QWidget* owner)
    : QWidget(owner),
      ExecutablePath(QCoreApplication::applicationFilePath()),
      InstallerPublicKey(BuiltInInstallerPublicKey()) {
    CreateComponents();
    PictureLoading = new PictureLoader(this);
    connect(PictureLoading, &PictureLoader::Loaded, this, &TFormNotif::SetPicture);
    connect(BtSettings, &QToolButton::clicked, this, &TFormNotif::SettingsClicked);
    connect(BtPrevious, &QToolButton::clicked, this, &TFormNotif::BtPreviousClick);
    connect(BtNext, &QToolButton::clicked, this, &TFormNotif::BtNextClick);
    connect(BtClose, &QToolButton::clicked, this, &TFormNotif::BtCloseClick);
    connect(BtGoTo, &QToolButton::clicked, this, &TFormNotif::BtGoToClick);
    connect(TimerAuto, &QTimer::timeout, this, &TFormNotif::TimerAutoTimer);
}

// The records go with the list, from the oldest to the newest.
TFormNotif::~TFormNotif() = default;

void TFormNotif::AddNotification(std::unique_ptr<TInfoNotification> record) {
    if (!record)
        return;
    if (record->GetID() == UpdateNoticeID && !KeepUpdateIfNewer(record->GetMD5()))
        return;
    // The oldest goes first, even when the new record is then refused as a repeat.
    if (Notifications.size() >= MaxNotifications)
        Notifications.pop_front();
    if (FindID(record->GetID()) != Notifications.end())
        return;
    Notifications.push_back(std::move(record));
}

void TFormNotif::SetVerifiedInstaller(std::optional<VerifiedInstaller> installer) {
    VerifiedUpdate = std::move(installer);
    if (VerifiedUpdate)
        VerifiedUpdate->Content = QByteArray();
}

// A missing installer leaves everything as it is; any other that does not count goes with its
// notice.
bool TFormNotif::KeepUpdateIfNewer(const QString& installerPath) {
    if (!FileIdentityAt(installerPath))
        return false;
    if (KeepInstallerIfNewer(installerPath, VerifiedUpdate, ExecutablePath))
        return true;
    VerifiedUpdate.reset();
    Tag = -1;
    DiscardUpdateNotice();
    return false;
}

void TFormNotif::ShowNext() {
    TimerAuto->stop();
    const auto next = std::find_if(Notifications.begin(), Notifications.end(),
                                   [](const auto& record) { return record->GetNew() != ItemState::Displayed; });
    if (next == Notifications.end()) {
        hide();
        return;
    }
    Display(next->get());
    if (Tag != -1 && !isVisible())
        show();  // without activation: see the window's attributes
    TimerAuto->start();
}

void TFormNotif::Display(TInfoNotification* record) {
    if (!record)
        return;
    if (record->GetID() == UpdateNoticeID) {
        const bool held = IsHeld(record);
        if (!KeepUpdateIfNewer(record->GetMD5())) {
            // A missing installer discards nothing by itself; the held notice goes here.
            if (held)
                DiscardUpdateNotice();
            return;
        }
    }
    Tag = record->GetID();
    ShowPicture(record->GetURLImage());
    PlaceDescription();
    LabelTitle->SetFullText(record->GetTitle());
    // Named after the notification on display, for window lists and assistive tools.
    setWindowTitle(LabelTitle->text().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    LabelDesc->SetFullText(record->GetDescription());
    LabelDomain->SetFullText(record->GetDomain());
    GoToHint = record->GetURL();
    BtGoTo->setText(Tag == UpdateNoticeID ? InstallCaption : ReadMoreCaption);
    record->SetNew(ItemState::Displayed);
    BtNext->setEnabled(Notifications.empty() || Notifications.back().get() != record);
    BtPrevious->setEnabled(Notifications.empty() || Notifications.front().get() != record);
}

void TFormNotif::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFormNotif::FormShow() {
    // In the bottom right corner of the work area; on one too small for the window, its
    // buttons at the top stay on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect workArea = screen->availableGeometry();
        move(KeptWithin(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignRight | Qt::AlignBottom, frameGeometry().size(), workArea),
            workArea));
    }
    if (Tag == -1 && !Notifications.empty())
        Display(Notifications.front().get());
    FitPicture();
}

void TFormNotif::TimerAutoTimer() {
    TimerAuto->stop();
    hide();
    ShowNext();
}

void TFormNotif::BtCloseClick() {
    hide();
}

void TFormNotif::BtNextClick() {
    TimerAuto->stop();
    DisplayNeighbour(true);
}

void TFormNotif::BtPreviousClick() {
    TimerAuto->stop();
    DisplayNeighbour(false);
}

// The update road belongs to the update notice alone: a feed item whose link reads "Update"
// is an address like any other.
void TFormNotif::BtGoToClick() {
    if (Tag == UpdateNoticeID) {
        StartUpdate();
        return;
    }
    // Only http and https addresses reach the desktop; the rest is refused silently.
    OpenWebAddress(GoToHint);
    emit OnRead();
    hide();
}

// The installer is checked again right before the launcher can start it: the file may have
// changed since it was offered.
void TFormNotif::StartUpdate() {
    const QString installerPath = UpdateCheck::InstallerPath(NotifierDataFolder());
    {
        const WaitCursorOverride waiting;
        SetVerifiedInstaller(ReadVerifiedInstaller(installerPath, InstallerPublicKey));
    }
    if (!KeepUpdateIfNewer(installerPath)) {
        hide();
        return;
    }
    TimerAuto->stop();
    emit OnQuit();
    const QString launcher = QFileInfo(ExecutablePath).absolutePath() + u'/' + LauncherName;
    StartDetachedProcess(launcher, {ExecutablePath, installerPath});
}

TFormNotif::TNotifications::iterator TFormNotif::FindID(int id) {
    return std::find_if(Notifications.begin(), Notifications.end(),
                        [id](const auto& record) { return record->GetID() == id; });
}

bool TFormNotif::IsHeld(const TInfoNotification* record) const {
    return std::any_of(Notifications.begin(), Notifications.end(),
                       [record](const auto& held) { return held.get() == record; });
}

void TFormNotif::DiscardUpdateNotice() {
    const auto notice = FindID(UpdateNoticeID);
    if (notice != Notifications.end())
        Notifications.erase(notice);
}

void TFormNotif::DisplayNeighbour(bool next) {
    auto current = FindID(Tag);
    if (current == Notifications.end())
        return;
    if (next) {
        if (++current != Notifications.end())
            Display(current->get());
    } else if (current != Notifications.begin()) {
        Display((--current)->get());
    }
}

void TFormNotif::ShowPicture(const QString& address) {
    PictureLoading->Cancel();
    if (address.isEmpty()) {
        ImageEnView->hide();
        return;
    }
    ImageEnView->show();
    QImage placeholder(QFileInfo(ExecutablePath).absolutePath() + u'/' + PlaceholderName);
    if (placeholder.isNull()) {
        InitNotifierResources();
        placeholder.load(NotifierImages::Placeholder);
    }
    SetPicture(placeholder);
    PictureLoading->Load(address, ImageEnView->size());
}

void TFormNotif::SetPicture(const QImage& picture) {
    Picture = picture;
    FitPicture();
}

// Fits the picture to the view's width; one taller than the view is shrunk to show whole.
void TFormNotif::FitPicture() {
    if (Picture.isNull()) {
        ImageEnView->clear();
        return;
    }
    const QSize fitted = PictureLoader::FittedSize(Picture.size(), ImageEnView->size());
    ImageEnView->setPixmap(QPixmap::fromImage(
        fitted == Picture.size() ? Picture : Picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}
