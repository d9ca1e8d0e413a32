#pragma once

#include "Exception.h"
#include "UpdateSource.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QSystemTrayIcon;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QSessionManager;
class QTabWidget;
class QTimer;
class QToolButton;
class TThread;
class UpdateCheck;

// The notifier's main window: two pages ("Notifications" and "Paramétrage"), the tray icon
// and its menu, the three timers of the polls and of the update check, and the end point of
// the exceptions that escape the event handlers. It is hidden most of the time: its close
// button only hides it, and the program ends through Quitterlapplication1Click or the end of
// the session. Everything here runs on the main thread.
//
// The handlers are spread over several files by concern: this window's frame, tray and
// shut-down (TFormMain.cpp), its components (TFormMainLayout.cpp), the start-up sequence,
// the polls, the lists, the settings and the update check (TFormMain<Concern>.cpp).
class TFormMain : public QWidget {
    Q_OBJECT
public:
    // Builds the components, then runs FormCreate; its failure goes to the exception event.
    // The update checks, the start's own included, look where updates says.
    explicit TFormMain(QWidget* owner = nullptr, UpdateSource updates = UpdateSource());
    ~TFormMain() override;

    // Periods of the built-in news feed's polls, of the other feeds' polls and of the update check.
    static constexpr int CorvanellePollMilliseconds = 3'600'000;
    static constexpr int OtherFeedsPollMilliseconds = 900'000;
    static constexpr int UpdateCheckMilliseconds = 86'400'000;
    // The comment of the autostart entry.
    static inline const QString AutostartComment = QStringLiteral("Vos notifications de généalogie de Corvanelle");

    // Components, named as in the window's design. Qt's parent tree owns them.
    QSystemTrayIcon* TrayIcon = nullptr;
    QTimer* TimerCorvanelle = nullptr;
    QTimer* TimerAutresFlux = nullptr;
    // 0: the feed list's delete symbol (white cross on a red disc); 1: the unread star.
    QList<QIcon> ImageList1;
    QTimer* TimerUpdate = nullptr;
    QWidget* PanelTopParam = nullptr;
    QGroupBox* GbAddFeed = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* EditNameFeed = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EditLinkFeed = nullptr;
    QWidget* Panel2 = nullptr;
    QListWidget* AdvSmoothListBox = nullptr;  // the feed list of the settings page
    QGroupBox* GbListFeed = nullptr;
    QToolButton* BtAdd = nullptr;
    QMenu* PopupMenu = nullptr;  // a window of its own, deleted by this window's destructor
    QAction* Quitterlapplication1 = nullptr;
    QWidget* Panel3 = nullptr;
    QCheckBox* ChkLanceAuto = nullptr;
    QAction* Param1 = nullptr;
    QWidget* Panel4 = nullptr;
    QComboBox* ComboxFeed = nullptr;
    QWidget* Panel5 = nullptr;
    QLabel* Label3 = nullptr;
    QToolButton* BtRefresh = nullptr;
    QListWidget* AdvSmoothListBoxItem = nullptr;  // the notification list
    QTabWidget* PageControl = nullptr;
    QWidget* TSNotif = nullptr;
    QWidget* TSParam = nullptr;
    QToolButton* BtUpdate = nullptr;

    // Frame, tray and shut-down.
    void FormShow();
    void FormCloseQuery(bool& canClose);
    void FormDestroy();
    void TrayIconClick();
    void TrayIconMouseDown(Qt::MouseButton button);
    void Param1Click();
    void Quitterlapplication1Click();
    void NotifSettingsClick();
    void ApplicationEvents1Exception(QObject* sender, const Exception& error);
    // The session asks to end. Not critical: the process ends at once with exit code 1,
    // without any clean-up. Critical: the answer is yes (true) and nothing else happens.
    bool WMQueryEndSession(bool critical);

    // Start-up sequence.
    void FormCreate();

    // Polls of the feeds.
    void TimerCorvanelleTimer();
    void TimerAutresFluxTimer();
    void BtRefreshClick();
    // The end handler of every poll thread; sender is the ending thread.
    void ThreadGetFeedTerminate(TThread* sender);

    // Notification list and feed selector.
    void FillFeedCombo();
    void RefreshNotifList(int feedId);
    void ComboxFeedChange();
    void AdvSmoothListBoxItemItemClick(int index);
    void NotifRead();

    // Feed settings and autostart.
    void FillFeedList();
    void AddFeedToList(int feedId, const QString& url);
    // Asks the question with the buttons "Oui", "Non" and "Annuler"; the QMessageBox button chosen.
    int AskConfirmation(const QString& message);
    void CreateStartupShortcut();
    void BtAddClick();
    void AdvSmoothListBoxItemImageClick(int index);
    void ChkLanceAutoClick();

    // Update check.
    void TimerUpdateTimer();
    void ThreadUpdateTerminate();
    void BtUpdateClick();
    // Where the next update checks look and what they trust (those given at construction until set).
    void SetUpdateSource(UpdateSource source);

    bool IsQuitting() const { return Quitting; }
    // Why the start-up could not use the store (said in French, naming the file), empty when
    // it could; the start-up stopped there, before any poll.
    const QString& StoreRefusalText() const { return storeRefusal; }

    // The data folder ("NotificationsCorvanelle/" in the user's data folder, with its
    // trailing separator) and the autostart entry's path, as the handlers last computed them.
    QString DataFolder() const { return AppDataPath; }
    QString AutostartEntry() const { return StartupLink; }

protected:
    void showEvent(QShowEvent* event) override;
    // The first exposure of the window, once it is on the screen.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateComponents();
    void CreateNotificationsPage();
    void CreateAddFeedGroup();
    void CreateSettingsPage();
    void CreateTrayIcon();
    void CreateTimers();
    void ConnectHandlers();
    void PlaceUpdateButton();
    // Shows the window on the page, unless a question about another page is open: that page
    // stays under its question until it is answered.
    void ShowOnPage(QWidget* page);
    // Shows the window restored from minimised, above the other windows and with the focus.
    void BringToFront();
    // In the middle of the screen's work area; done on the first show, later shows keep the
    // place where the user left the window.
    void CentreOnScreen();
    // Closes and frees DataModuleBDD; a failure to close is ignored.
    void CloseStore();
    // Starts one poll thread with its end handler and self-deletion set first.
    void StartFeedThread(int feedId, int feedType);
    void StartFeedGroupPoll(QTimer* timer, int feedType);
    // The list delegates and the feed list's delete symbol; the pop-up's three events.
    void SetUpLists();
    void WirePopup();
    // Where the data folder and the autostart entry are; the folders are created.
    static QString ComputeAppDataPath();
    static QString ComputeStartupLink();

    // The update check's side of this window, made on first use.
    UpdateCheck& Updates();

    QString AppDataPath;
    QString StartupLink;
    bool Quitting = false;
    QString storeRefusal;
    bool shownOnce = false;
    // The page that the open confirmation question is about; null while none is open.
    QWidget* questionPage = nullptr;
    UpdateSource updateSource;
    std::unique_ptr<UpdateCheck> updateCheck;
};

// The main window; the program's entry makes and deletes it.
extern TFormMain* FormMain;

// True when the first command-line argument (after the program) is exactly "ShowMsgDebug".
bool IsShowMsgDebug(const QStringList& arguments);
