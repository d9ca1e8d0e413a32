/*
 * Checks the notifier's main window: its pages, texts and sizes, its tray icon and menu, how tray
 * and pop-up clicks move between the window, the pop-up and the pages, and how its start and end
 * deal with the store, the data folder and the global pop-up. Each fixture test makes a window
 * with RefusingUpdateSource(), points the global FormMain at it and waits until the start's polls
 * and update check have ended. Teardown frees the window and the pop-up and clears both globals.
 * The last test checks the argument rule of IsShowMsgDebug alone, without a window.
 */
#include "TFormMain.h"
#include "MainWindowStartPolls.h"
#include "MessageRecorder.h"
#include "NotifierTestApplication.h"
#include "RefusingAddresses.h"
#include "TDataModule.h"
#include "TFormNotif.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class TFormMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        NotifierTestApplication();
        MakeForm();
    }
    // The polls and the update check that the start begins end before the test goes on
    // (each end handler switches its timer on again): no worker outlives the window.
    void MakeForm() {
        // FormMain points at the fixture's window for the whole test; TearDown clears it only
        // after the window is freed, so it never points at a freed window.
        form = std::make_unique<TFormMain>(nullptr, RefusingUpdateSource());
        FormMain = form.get();
        ASSERT_TRUE(WaitForStartPolls(*form));
        // Tests that act on FormNotif rely on the start having made the global pop-up.
        ASSERT_NE(FormNotif, nullptr);
    }
    // The timers test calls this by hand before gtest calls it again, so each step must also work
    // on a window that was already freed.
    void TearDown() override {
        form.reset();
        FormMain = nullptr;
        // After the window's end FormNotif is already nullptr
        // (EndOfTheWindowFreesThePopupWithItsNotifications checks this), and deleting nullptr does
        // nothing, so this delete frees the pop-up only if the window left it alive.
        delete FormNotif;
        FormNotif = nullptr;
    }

    // Looks a child of the window up by object name. On a miss it records a failure that names the
    // widget and still returns nullptr, so a caller that dereferences the result must assert
    // first, as the texts loop does.
    template <typename Widget>
    Widget* Find(const char* name) {
        auto* widget = form->findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    std::unique_ptr<TFormMain> form;
};

TEST_F(TFormMainTest, IsAHiddenWhiteToolWindowOfTheDesignedSize) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Notifications de Corvanelle v 6.3"));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(form->size(), QSize(348, 439));
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->PageControl->currentWidget(), form->TSNotif);
}

TEST_F(TFormMainTest, PagesHoldTheirComponentsWithTheirTexts) {
    ASSERT_EQ(form->PageControl->count(), 2);
    EXPECT_EQ(form->PageControl->tabText(0), QStringLiteral("Notifications"));
    EXPECT_EQ(form->PageControl->widget(0), form->TSNotif);
    EXPECT_EQ(form->PageControl->tabText(1), QStringLiteral("Paramétrage"));
    EXPECT_EQ(form->PageControl->widget(1), form->TSParam);

    // One expected widget: its object name, its shown text and the widget it must sit under.
    struct Case {
        const char* name;
        QString text;
        QWidget* page;
    };
    const Case cases[] = {
        {"Label3", QStringLiteral("Liste des flux : "), form->TSNotif},
        {"BtRefresh", QStringLiteral("Actualiser"), form->TSNotif},
        {"ChkLanceAuto", QStringLiteral("Lancer au démarrage de Windows"), form->TSParam},
        {"GbAddFeed", QStringLiteral("Ajouter un flux : "), form->TSParam},
        {"Label1", QStringLiteral("Nom du flux : "), form->TSParam},
        {"Label2", QStringLiteral("Lien du flux : "), form->TSParam},
        {"BtAdd", QStringLiteral("Ajouter"), form->TSParam},
        {"GbListFeed", QStringLiteral("Liste des flux : "), form->TSParam},
        {"BtUpdate", QStringLiteral("Mettre à jour"), form.get()},
    };
    for (const Case& entry : cases) {
        QWidget* widget = Find<QWidget>(entry.name);
        ASSERT_NE(widget, nullptr);
        // Labels and buttons give their text through the "text" property; a group box has none, so
        // its title is used instead.
        QString text = widget->property("text").toString();
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            text = group->title();
        EXPECT_EQ(text, entry.text) << entry.name;
        // A widget passes whether it is a direct child of its page or sits deeper inside it, for
        // example inside a group box.
        EXPECT_TRUE(entry.page == widget->parentWidget() || entry.page->isAncestorOf(widget)) << entry.name;
    }
    for (const char* name : {"Panel4", "Panel5", "ComboxFeed", "AdvSmoothListBoxItem"})
        EXPECT_TRUE(form->TSNotif->isAncestorOf(Find<QWidget>(name))) << name;
    for (const char* name : {"Panel3", "PanelTopParam", "EditNameFeed", "EditLinkFeed", "Panel2", "AdvSmoothListBox"})
        EXPECT_TRUE(form->TSParam->isAncestorOf(Find<QWidget>(name))) << name;
    EXPECT_TRUE(form->GbAddFeed->isAncestorOf(form->BtAdd));
    EXPECT_TRUE(form->GbListFeed->isAncestorOf(form->AdvSmoothListBox));
    // Fixed heights of the panels, in pixels.
    EXPECT_EQ(form->Panel5->height(), 80);
    EXPECT_EQ(form->Panel3->height(), 33);
    EXPECT_EQ(form->PanelTopParam->height(), 169);
}

TEST_F(TFormMainTest, UpdateButtonIsHiddenInTheTopRightCorner) {
    EXPECT_TRUE(form->BtUpdate->isHidden());
    // With the window 348 wide, the button's right edge is at 246 + 92 = 338, leaving 10 pixels,
    // the same as its top margin.
    EXPECT_EQ(form->BtUpdate->geometry(), QRect(246, 10, 92, 25));
    form->show();
    // Widening by 100 moves the button by 100 (246 to 346): it keeps its place against the right
    // edge, not the left.
    form->resize(448, 439);
    EXPECT_EQ(form->BtUpdate->geometry(), QRect(346, 10, 92, 25));
}

TEST_F(TFormMainTest, TimersAreOffWhileTheStartsPollsRunAndOnWithTheirPeriodsAfterwards) {
    // A fresh window, watched from its start: the end handlers run from the event loop only.
    TearDown();
    form = std::make_unique<TFormMain>(nullptr, RefusingUpdateSource());
    FormMain = form.get();
    struct Case {
        QTimer* timer;
        const char* name;
        int interval;
    };
    // Periods in milliseconds: one hour, 15 minutes and 24 hours.
    const Case cases[] = {{form->TimerCorvanelle, "TimerCorvanelle", 3600000},
                          {form->TimerAutresFlux, "TimerAutresFlux", 900000},
                          {form->TimerUpdate, "TimerUpdate", 86400000}};
    for (const Case& entry : cases) {
        ASSERT_NE(entry.timer, nullptr) << entry.name;
        EXPECT_EQ(entry.timer->objectName(), QLatin1String(entry.name));
        EXPECT_EQ(entry.timer->interval(), entry.interval) << entry.name;
        EXPECT_FALSE(entry.timer->isActive()) << entry.name;
    }
    // Waiting here lets the start's workers end before TearDown frees this window.
    ASSERT_TRUE(WaitForStartPolls(*form));
}

TEST_F(TFormMainTest, TrayIconHasItsTooltipAndMenu) {
    EXPECT_TRUE(form->TrayIcon->isVisible());
    EXPECT_FALSE(form->TrayIcon->icon().isNull());
    EXPECT_EQ(form->TrayIcon->toolTip(), QStringLiteral("Corvanelle vous propose vos notifications de généalogie"));
    // No menu is attached to the icon; the window opens PopupMenu itself when the icon's context
    // activation arrives, as the next test shows.
    EXPECT_EQ(form->TrayIcon->contextMenu(), nullptr);
    const QList<QAction*> actions = form->PopupMenu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0], form->Param1);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Paramètres"));
    EXPECT_EQ(actions[1], form->Quitterlapplication1);
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Quitter l'application"));
    // The image list holds two icons; the first exists at 16 by 16 only.
    ASSERT_EQ(form->ImageList1.size(), 2);
    EXPECT_EQ(form->ImageList1[0].availableSizes(), QList<QSize>{QSize(16, 16)});
}

TEST_F(TFormMainTest, RightClickOnTheTrayIconOpensTheMenuAtTheCursor) {
    // A left click (Trigger) never opens the menu; it only shows the main window.
    emit form->TrayIcon->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(form->PopupMenu->isVisible());
    // The trigger above showed the main window; it is hidden again before the right click.
    form->hide();
    emit form->TrayIcon->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(form->PopupMenu->isVisible());
    // The menu is accepted if it covers the cursor or starts right at it.
    EXPECT_TRUE(form->PopupMenu->geometry().contains(QCursor::pos()) ||
                form->PopupMenu->geometry().topLeft() == QCursor::pos());
    form->PopupMenu->hide();
    // A left press through the mouse-down handler leaves the menu closed as well.
    form->TrayIconMouseDown(Qt::LeftButton);
    EXPECT_FALSE(form->PopupMenu->isVisible());
}

TEST_F(TFormMainTest, TrayClickWithAnEmptyPopupShowsTheNotificationsPage) {
    // The settings page is chosen first, so the test shows that the click switches back to the
    // notifications page.
    form->PageControl->setCurrentWidget(form->TSParam);
    emit form->TrayIcon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->PageControl->currentWidget(), form->TSNotif);
}

TEST_F(TFormMainTest, CloseOnlyHidesAndKeepsTheState) {
    // The settings action shows the window on its settings page.
    form->Param1->trigger();
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->PageControl->currentWidget(), form->TSParam);
    form->EditNameFeed->setText(QStringLiteral("Mon flux"));

    // close() returns false because the close is refused: the window only hides and the tray icon
    // stays.
    EXPECT_FALSE(form->close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->IsQuitting());
    EXPECT_TRUE(form->TrayIcon->isVisible());

    // Showing it again finds the same page and the unsaved text in the edit field.
    form->show();
    EXPECT_EQ(form->PageControl->currentWidget(), form->TSParam);
    EXPECT_EQ(form->EditNameFeed->text(), QStringLiteral("Mon flux"));
}

TEST_F(TFormMainTest, HidingTheWindowAnswersItsOpenQuestionWithCancelAndClosesItsLists) {
    form->show();
    // A combo list left open would stay on screen after the window hides; hiding must close it.
    form->ComboxFeed->showPopup();
    ASSERT_TRUE(form->ComboxFeed->view()->isVisible());
    form->hide();
    EXPECT_FALSE(form->ComboxFeed->view()->isVisible());

    form->show();
    // Runs from inside the question's own event loop, hiding the window while the question is
    // still open.
    QTimer::singleShot(0, form.get(), [this] { form->hide(); });
    // Only if the question outlived the window: ends it with a code no button gives.
    QTimer guard;
    guard.setSingleShot(true);
    // Ends a question still open after ten seconds with -1, which is not Cancel, so the test fails
    // instead of waiting forever.
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->done(-1);
    });
    guard.start(10000);
    EXPECT_EQ(form->AskConfirmation(QStringLiteral("Êtes vous sûr de vouloir supprimer ce flux ?")),
              QMessageBox::Cancel);
}

// A record for the pop-up window, which owns it from then on.
std::unique_ptr<TInfoNotification> Notification(int id) {
    auto record = std::make_unique<TInfoNotification>();
    record->SetID(id);
    record->SetTitle(QStringLiteral("Titre %1").arg(id));
    return record;
}

TEST_F(TFormMainTest, SettingsButtonOfThePopupShowsTheNotificationsPage) {
    // The pop-up holds one record before it is shown, so it has something to show.
    FormNotif->AddNotification(Notification(1));
    FormNotif->show();
    form->PageControl->setCurrentWidget(form->TSParam);
    FormNotif->BtSettings->click();
    EXPECT_FALSE(FormNotif->isVisible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->PageControl->currentWidget(), form->TSNotif);
}

TEST_F(TFormMainTest, TrayClickWhileThePopupIsVisibleOnlyHidesThePopup) {
    // Runs once with the main window hidden and once with it shown; its visibility and its page
    // must both stay as they were.
    for (bool mainVisible : {false, true}) {
        form->setVisible(mainVisible);
        form->PageControl->setCurrentWidget(form->TSParam);
        FormNotif->AddNotification(Notification(1));
        FormNotif->show();
        form->TrayIconClick();
        EXPECT_FALSE(FormNotif->isVisible());
        EXPECT_EQ(form->isVisible(), mainVisible);
        EXPECT_EQ(form->PageControl->currentWidget(), form->TSParam);
    }
}

// Held records turn the tray click into showing the pop-up, and the main window is hidden for it
// even if it was shown.
TEST_F(TFormMainTest, TrayClickWithHeldNotificationsShowsThePopupAndHidesTheMainWindow) {
    FormNotif->AddNotification(Notification(7));
    form->show();
    emit form->TrayIcon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(FormNotif->isVisible());
    EXPECT_FALSE(form->isVisible());
    // The next click hides the pop-up and leaves the main window hidden.
    form->TrayIconClick();
    EXPECT_FALSE(FormNotif->isVisible());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(TFormMainTest, EndOfTheWindowFreesThePopupWithItsNotifications) {
    for (int id = 1; id <= 3; ++id)
        FormNotif->AddNotification(Notification(id));
    // The QPointer turns null when the pop-up is deleted, which is how the test sees the window's
    // end free it.
    QPointer<TFormNotif> popup = FormNotif;
    form.reset();
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(FormNotif, nullptr);
}

TEST_F(TFormMainTest, QuitClosesTheWindowAndEndsTheMessageLoopWithZero) {
    // Posted with zero delay so that the quit action runs inside exec() below, where it can end
    // the loop.
    QTimer::singleShot(0, form.get(), [this] { form->Quitterlapplication1->trigger(); });
    // A loop that the quit road does not end would fail here instead of hanging.
    QTimer safety;
    safety.setSingleShot(true);
    // Exit code 2 differs from the expected 0, so a loop left running shows as a failure.
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    safety.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(form->IsQuitting());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(TFormMainTest, ShowingTheWindowCreatesTheDataFolder) {
    const QString dataFolder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/NotificationsCorvanelle/");
    // Removed first, so that the folder can only exist afterwards if showing the window made it
    // again.
    QDir(dataFolder).removeRecursively();
    form->show();
    // The folder path keeps its trailing slash, as the store's path below relies on.
    EXPECT_EQ(form->DataFolder(), dataFolder);
    EXPECT_TRUE(QFileInfo(dataFolder).isDir());
    EXPECT_EQ(form->AutostartEntry(), qEnvironmentVariable("XDG_CONFIG_HOME") +
                                          QStringLiteral("/autostart/Notifications de Corvanelle.desktop"));
}

TEST_F(TFormMainTest, StartOpensTheStoreInTheDataFolderAndTheEndClosesIt) {
    const QString dataFolder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/NotificationsCorvanelle/");
    ASSERT_NE(DataModuleBDD, nullptr);
    EXPECT_TRUE(DataModuleBDD->IsConnected());
    EXPECT_EQ(DataModuleBDD->DatabaseFile(), dataFolder + QStringLiteral("BDD.adb"));
    EXPECT_TRUE(QFileInfo::exists(dataFolder + QStringLiteral("BDD.adb")));
    // Freeing the window closes the store and clears the global DataModuleBDD.
    form.reset();
    EXPECT_EQ(DataModuleBDD, nullptr);
}

TEST_F(TFormMainTest, LeftoverInstallerIsDeletedAtEveryStart) {
    // The file is written while no window runs, so the next start is the one that must delete it.
    form.reset();
    const QString installer =
        qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/NotificationsCorvanelle/update.exe");
    QFile file(installer);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    MakeForm();
    EXPECT_FALSE(QFile::exists(installer));
    // A missing one is no error.
    form.reset();
    // A start without a leftover installer still ends its polls and opens the store.
    MakeForm();
    EXPECT_NE(DataModuleBDD, nullptr);
}

TEST_F(TFormMainTest, CriticalSessionEndIsAnsweredYesAndChangesNothing) {
    // A critical session end is answered with true and leaves the window running.
    EXPECT_TRUE(form->WMQueryEndSession(true));
    EXPECT_FALSE(form->IsQuitting());
}

// Only the second argument switches the mode, and only when it is exactly "ShowMsgDebug": the case
// must match and no spaces may follow. The first argument is never looked at, so "ShowMsgDebug"
// there alone gives false, as do an empty list and a list with one entry. Arguments after the
// second change nothing.
TEST(ShowMsgDebug, OnlyTheExactFirstArgumentSwitchesTheDebugMode) {
    struct Case {
        QStringList arguments;
        bool expected;
    };
    const Case cases[] = {
        {{QStringLiteral("notifier"), QStringLiteral("ShowMsgDebug")}, true},
        {{QStringLiteral("notifier"), QStringLiteral("ShowMsgDebug"), QStringLiteral("x")}, true},
        {{QStringLiteral("notifier")}, false},
        {{}, false},
        {{QStringLiteral("notifier"), QStringLiteral("showmsgdebug")}, false},
        {{QStringLiteral("notifier"), QStringLiteral("SHOWMSGDEBUG")}, false},
        {{QStringLiteral("notifier"), QStringLiteral("ShowMsgDebug ")}, false},
        {{QStringLiteral("notifier"), QStringLiteral("x"), QStringLiteral("ShowMsgDebug")}, false},
        {{QStringLiteral("ShowMsgDebug")}, false},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(IsShowMsgDebug(entry.arguments), entry.expected)
            << entry.arguments.join(QLatin1Char('|')).toStdString();
}

}  // namespace
