#include "TFormMain.h"

#include "MessageBox.h"
#include "PrivateFolder.h"
#include "TFormNotif.h"
#include "TNotifierApplication.h"
#include "UpdateCheck.h"
#include "kqzDialogsMolv.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <utility>

#include <unistd.h>

TFormMain* FormMain = nullptr;

bool IsShowMsgDebug(const QStringList& arguments) {
    return arguments.size() > 1 && arguments.at(1) == QLatin1String("ShowMsgDebug");
}

TFormMain::TFormMain(QWidget* owner, UpdateSource updates)
    : QWidget(owner, Qt::Tool), updateSource(std::move(updates)) {
    CreateComponents();
    if (auto* application = qobject_cast<TNotifierApplication*>(QCoreApplication::instance()))
        application->SetExceptionHandler(
            [this](QObject* sender, const Exception& error) { ApplicationEvents1Exception(sender, error); });
    ConnectHandlers();
    CallGuarded(this, [this] { FormCreate(); });
    // The handlers that use the two paths compute them again first (FormShow, the timers,
    // the update check); the start-up sequence has used them already.
    AppDataPath.clear();
    StartupLink.clear();
}

TFormMain::~TFormMain() {
    CallGuarded(this, [this] { FormDestroy(); });
    delete PopupMenu;
    if (auto* application = qobject_cast<TNotifierApplication*>(QCoreApplication::instance()))
        application->SetExceptionHandler(nullptr);
}

void TFormMain::ConnectHandlers() {
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            Guarded(this, [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    TrayIconClick();
                else if (reason == QSystemTrayIcon::Context)
                    TrayIconMouseDown(Qt::RightButton);
            }));
    connect(Param1, &QAction::triggered, this, Guarded(this, [this] { Param1Click(); }));
    connect(Quitterlapplication1, &QAction::triggered, this, Guarded(this, [this] { Quitterlapplication1Click(); }));
    connect(TimerCorvanelle, &QTimer::timeout, this, Guarded(this, [this] { TimerCorvanelleTimer(); }));
    connect(TimerAutresFlux, &QTimer::timeout, this, Guarded(this, [this] { TimerAutresFluxTimer(); }));
    connect(TimerUpdate, &QTimer::timeout, this, Guarded(this, [this] { TimerUpdateTimer(); }));
    connect(BtRefresh, &QToolButton::clicked, this, Guarded(this, [this] { BtRefreshClick(); }));
    connect(BtAdd, &QToolButton::clicked, this, Guarded(this, [this] { BtAddClick(); }));
    // Enter in either field of the form adds the feed as "Ajouter" does.
    for (QLineEdit* field : {EditNameFeed, EditLinkFeed})
        connect(field, &QLineEdit::returnPressed, this, Guarded(this, [this] { BtAddClick(); }));
    connect(BtUpdate, &QToolButton::clicked, this, Guarded(this, [this] { BtUpdateClick(); }));
    // A user's choice only: filling the selector does not count as a change.
    connect(ComboxFeed, &QComboBox::activated, this, Guarded(this, [this](int) { ComboxFeedChange(); }));
    connect(AdvSmoothListBoxItem, &QListWidget::itemClicked, this, Guarded(this, [this](QListWidgetItem* item) {
                AdvSmoothListBoxItemItemClick(AdvSmoothListBoxItem->row(item));
            }));
    // Every change of the box's state, the programmatic ones included.
    connect(ChkLanceAuto, &QCheckBox::toggled, this, Guarded(this, [this](bool) { ChkLanceAutoClick(); }));
#if QT_CONFIG(sessionmanager)
    // The session manager asks whether the session may end; it may be a mere save of the
    // session, so the answer is yes and the program goes on. When the session does end,
    // the manager's order to quit ends the message loop like the quit road.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            Guarded(this, [this](QSessionManager&) { WMQueryEndSession(true); }));
#endif
}

void TFormMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!std::exchange(shownOnce, true)) {
        CentreOnScreen();
        // Again once the window is on the screen, framed by the window manager: the corner
        // given is then the frame's.
        if (QWindow* window = windowHandle())
            window->installEventFilter(this);
    }
    CallGuarded(this, [this] { FormShow(); });
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    QWindow* window = windowHandle();
    if (watched == window && event->type() == QEvent::Expose && window->isExposed()) {
        window->removeEventFilter(this);
        CentreOnScreen();
    }
    return QWidget::eventFilter(watched, event);
}

void TFormMain::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing of this window stays on screen without it: an open question is answered
    // "Annuler", an open list or menu closes.
    if (event->spontaneous())
        return;
    for (QWidget* child : findChildren<QWidget*>())
        if (child->isWindow() && child->isVisible())
            child->close();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    CallGuarded(this, [&] { FormCloseQuery(canClose); });
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    // Closing the main window ends the message loop, hidden or not.
    QCoreApplication::exit(0);
}

void TFormMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceUpdateButton();
}

QString TFormMain::ComputeAppDataPath() {
    return NotifierDataFolder();
}

QString TFormMain::ComputeStartupLink() {
    return GetSpecialFolderPathMOLV(QStringLiteral("Startup"), true) +
           QStringLiteral("/Notifications de Corvanelle.desktop");
}

void TFormMain::FormShow() {
    AppDataPath = ComputeAppDataPath();
    MakeOrCheckPrivateFolder(AppDataPath);
    StartupLink = ComputeStartupLink();
}

void TFormMain::FormCloseQuery(bool& canClose) {
    if (Quitting)
        return;
    canClose = false;
    hide();
}

void TFormMain::TrayIconMouseDown(Qt::MouseButton button) {
    if (button == Qt::RightButton)
        PopupMenu->popup(QCursor::pos());
}

void TFormMain::Param1Click() {
    ShowOnPage(TSParam);
}

void TFormMain::ShowOnPage(QWidget* page) {
    if (questionPage == nullptr)
        PageControl->setCurrentWidget(page);
    BringToFront();
}

// A window left minimised or covered by others would stay out of reach after a mere show:
// where a utility window has no task-bar entry, the tray is the only way back to it.
void TFormMain::BringToFront() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TFormMain::Quitterlapplication1Click() {
    Quitting = true;
    close();
}

void TFormMain::ApplicationEvents1Exception(QObject*, const Exception& error) {
    if (IsShowMsgDebug(QCoreApplication::arguments()))
        ShowMessage(error.Message);
}

bool TFormMain::WMQueryEndSession(bool critical) {
    if (critical)
        return true;
    Quitting = true;
    // Ends at once, like the end of the main thread: no clean-up, no destructor, no flush
    // of the store; workers still running end with the process.
    _exit(1);
}

// The pop-up window joins the main window here: the tray click, its settings button and the
// shut-down. The start-up sequence may have stopped before making it: then the main window
// behaves as with an empty, hidden pop-up.
void TFormMain::TrayIconClick() {
    if (FormNotif && FormNotif->isVisible()) {
        FormNotif->hide();
        return;
    }
    if (FormNotif && FormNotif->GetCount() > 0) {
        FormNotif->show();
        hide();
        return;
    }
    if (FormNotif)
        FormNotif->hide();
    ShowOnPage(TSNotif);
}

void TFormMain::NotifSettingsClick() {
    if (FormNotif)
        FormNotif->hide();
    ShowOnPage(TSNotif);
}

void TFormMain::FormDestroy() {
    // The pop-up window frees the notifications it still holds.
    delete FormNotif;
    FormNotif = nullptr;
    CloseStore();
}
