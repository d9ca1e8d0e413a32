/*
 * Tests the pop-up's queue of notifications and its navigation, timing and update-notice handling.
 * The form holds at most twenty records, dropping the oldest first and ignoring null records and
 * repeated IDs. ShowNext, the auto timer's tick and the Previous and Next buttons choose which
 * held record Display puts on screen, and GetTag reports that record's ID, or -1 when none is
 * shown. The update notice is kept only while a signed installer with a newer version sits at the
 * installer path; when the notice is refused, that file is deleted. Tests needing a fresh form
 * call MakeForm.
 */
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "PopupFixture.h"

namespace {

using TFormNotifTest = PopupFixture;

TEST_F(TFormNotifTest, StartsHiddenEmptyWithItsComponents) {
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->GetCount(), 0);
    EXPECT_EQ(form->GetTag(), -1);
    EXPECT_FALSE(form->TimerAuto->isActive());
    // The interval is 30000 ms, so each record stays on screen for 30 seconds before the tick
    // moves on.
    EXPECT_EQ(form->TimerAuto->interval(), 30000);
    EXPECT_EQ(form->size(), QSize(300, 480));
    const Qt::WindowFlags flags = form->windowFlags();
    // Together these flags make a frameless, always-on-top tool window that does not take keyboard
    // focus when it appears.
    for (Qt::WindowType flag :
         {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    EXPECT_TRUE(form->testAttribute(Qt::WA_ShowWithoutActivating));
    for (const char* name : {"BtSettings", "BtPrevious", "BtNext", "BtClose", "BtGoTo"})
        EXPECT_NE(form->findChild<QToolButton*>(name), nullptr) << name;
    for (const char* name : {"LabelTitle", "ImageEnView", "LabelDesc", "LabelDomain"})
        EXPECT_NE(form->findChild<QLabel*>(name), nullptr) << name;
    EXPECT_EQ(form->BtGoTo->text(), "Lire la suite");
    EXPECT_FALSE(form->BtSettings->icon().isNull());
}

TEST_F(TFormNotifTest, HoldsTwentyAndDropsTheOldest) {
    // Twenty-one records: the last one pushes out record 1, leaving IDs 2 to 21.
    for (int id = 1; id <= 21; ++id)
        form->AddNotification(Record(id));
    EXPECT_EQ(form->GetCount(), 20);
    EXPECT_EQ(HeldIDs().first(), 2);
    EXPECT_EQ(HeldIDs().last(), 21);
    // A null record is ignored, and the count stays as it was.
    form->AddNotification(nullptr);
    EXPECT_EQ(form->GetCount(), 20);
}

TEST_F(TFormNotifTest, RepeatedIdKeepsTheHeldRecord) {
    form->AddNotification(Record(1));
    form->AddNotification(Record(2));
    auto repeat = Record(1);
    repeat->SetTitle("autre");
    form->AddNotification(std::move(repeat));
    EXPECT_EQ(HeldIDs(), (QList<int>{1, 2}));
    // The record first added with ID 1 is kept as it was; the later one titled "autre" is not
    // merged in.
    EXPECT_EQ(form->GetNotifications().front()->GetTitle(), "Titre 1");

    // With 20 held the oldest still goes first, so 19 stay.
    for (int id = 3; id <= 20; ++id)
        form->AddNotification(Record(id));
    // Worked case: IDs 1 to 20 are held, so adding a repeated 5 first drops 1 to make room and is
    // then refused. That leaves 19 records, starting at 2.
    form->AddNotification(Record(5));
    EXPECT_EQ(form->GetCount(), 19);
    EXPECT_EQ(HeldIDs().first(), 2);
}

TEST_F(TFormNotifTest, UpdateNoticeIsKeptOnlyForANewerInstaller) {
    // An installer is trusted, and its version read, only once its signature verified; one
    // whose verified bytes carry no version block is not offered either.
    enum class Installer { Missing, Older, Equal, Newer, WithoutVersion, NewerUnsigned, NewerChangedAfterSigning };
    // held means the notice is in the queue afterwards. fileKept means the installer file still
    // exists. tagAfter is the ID on display after the notice is added.
    const struct {
        Installer installer;
        bool held;
        bool fileKept;
        int tagAfter;
    } cases[] = {
        {Installer::Missing, false, false, 7},
        {Installer::Older, false, false, -1},
        {Installer::Equal, false, false, -1},
        {Installer::Newer, true, true, 7},
        {Installer::WithoutVersion, false, false, -1},
        {Installer::NewerUnsigned, false, false, -1},
        {Installer::NewerChangedAfterSigning, false, false, -1},
    };
    // With no installer at all, record 7 stays on display. Any installer that is refused is
    // deleted, and the display drops to -1.
    for (const auto& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.installer));
        MakeForm();
        QFile::remove(InstallerPath());
        form->AddNotification(Record(7));
        form->ShowNext();
        ASSERT_EQ(form->GetTag(), 7);
        if (test.installer == Installer::Older)
            WriteInstaller(6, 2, 9, 99);
        else if (test.installer == Installer::Equal)
            WriteInstaller(6, 3, 0, 0);
        else if (test.installer == Installer::Newer)
            WriteInstaller(6, 3, 0, 1);
        else if (test.installer == Installer::WithoutVersion) {
            // The comma operator writes a proper installer first and then passes its path on. That
            // file is overwritten with bytes carrying no version block and signed again, leaving a
            // valid signature over an unversioned file.
            WriteFileContent((WriteInstaller(0, 0, 0, 0), InstallerPath()), "broken download");
            signer.SignFile(InstallerPath());
        } else if (test.installer == Installer::NewerUnsigned) {
            WriteInstaller(6, 3, 0, 1);
            // Deleting the signature file leaves a newer version with nothing to verify it
            // against.
            QFile::remove(InstallerPath() + ".sig");
        } else if (test.installer == Installer::NewerChangedAfterSigning) {
            WriteInstaller(6, 3, 0, 1);
            // Rewriting the file with a higher version after it was signed means the signature no
            // longer matches its bytes.
            WriteVersionedFile(InstallerPath(), 9, 0, 0, 0);
        }
        AddUpdateNotice();
        EXPECT_EQ(HeldIDs().contains(UpdateNoticeID), test.held);
        EXPECT_EQ(QFileInfo::exists(InstallerPath()), test.fileKept);
        EXPECT_EQ(form->GetTag(), test.tagAfter);
    }
}

TEST_F(TFormNotifTest, HeldUpdateNoticeIsDroppedWhenItsInstallerIsNoLongerNewer) {
    WriteInstaller(7, 0, 0, 0);
    AddUpdateNotice();
    form->AddNotification(Record(4));
    ASSERT_EQ(HeldIDs(), (QList<int>{UpdateNoticeID, 4}));
    WriteInstaller(6, 3, 0, 0);
    HandOverInstallerCheck();
    EXPECT_FALSE(form->KeepUpdateIfNewer(InstallerPath()));
    EXPECT_EQ(HeldIDs(), (QList<int>{4}));
    EXPECT_FALSE(QFileInfo::exists(InstallerPath()));
}

// What counts is the file that the worker verified: another one put in its place, even signed
// and newer, is never offered, whether it comes before the notice is queued or before it shows.
TEST_F(TFormNotifTest, UpdateNoticeWhoseInstallerWasReplacedAfterTheCheckIsDiscarded) {
    // Writes a version 8 file under a temporary name, swaps it in for the checked installer and
    // signs it. Its only difference from an acceptable installer is that it is not the file that
    // was checked.
    const auto replaceInstaller = [this] {
        const QString replacement = InstallerPath() + ".new";
        WriteVersionedFile(replacement, 8, 0, 0, 0);
        ASSERT_TRUE(QFile::remove(InstallerPath()) && QFile::rename(replacement, InstallerPath()));
        signer.SignFile(InstallerPath());
    };
    WriteInstaller(7, 0, 0, 0);
    HandOverInstallerCheck();
    replaceInstaller();
    form->AddNotification(UpdateNotice());
    EXPECT_FALSE(HeldIDs().contains(UpdateNoticeID)) << "replaced before the notice was queued";
    EXPECT_FALSE(QFileInfo::exists(InstallerPath()));

    // Second case, on a fresh form: the notice is queued while the checked file is still in place,
    // and the file is swapped just before ShowNext.
    MakeForm();
    WriteInstaller(7, 0, 0, 0);
    AddUpdateNotice();
    ASSERT_TRUE(HeldIDs().contains(UpdateNoticeID));
    replaceInstaller();
    form->ShowNext();
    EXPECT_NE(form->GetTag(), UpdateNoticeID) << "replaced before the notice showed";
    EXPECT_FALSE(HeldIDs().contains(UpdateNoticeID));
    EXPECT_FALSE(QFileInfo::exists(InstallerPath()));
}

TEST_F(TFormNotifTest, DisplayShowsTheRecordAsPlainText) {
    auto record = Record(3);
    // Markup and an ampersand must reach the label verbatim, since the label is set to plain text.
    record->SetTitle("<b>Gras</b> & <i>italique</i>");
    TInfoNotification* shown = record.get();
    form->AddNotification(std::move(record));
    form->Display(shown);
    EXPECT_EQ(form->GetTag(), 3);
    EXPECT_EQ(form->LabelTitle->text(), "<b>Gras</b> & <i>italique</i>");
    EXPECT_EQ(form->LabelTitle->textFormat(), Qt::PlainText);
    EXPECT_EQ(form->LabelDesc->text(), "Description 3");
    EXPECT_EQ(form->LabelDomain->text(), "site3.example");
    EXPECT_EQ(form->GetGoToHint(), "https://site3.example/article");
    EXPECT_EQ(form->BtGoTo->text(), "Lire la suite");
    EXPECT_TRUE(form->ImageEnView->isHidden());
    EXPECT_EQ(shown->GetNew(), ItemState::Displayed);
    // A null record is ignored, and the record already on display stays.
    form->Display(nullptr);
    EXPECT_EQ(form->GetTag(), 3);
}

TEST_F(TFormNotifTest, UpdateNoticeReadsInstaller) {
    WriteInstaller(6, 4, 0, 0);
    form->AddNotification(Record(1));
    AddUpdateNotice();
    form->Display(form->GetNotifications().back().get());
    EXPECT_EQ(form->GetTag(), UpdateNoticeID);
    EXPECT_EQ(form->LabelTitle->text(), "Mise à jour");
    EXPECT_EQ(form->LabelDesc->text(), "Une nouvelle mise à jour est disponible");
    EXPECT_EQ(form->LabelDomain->text(), "");
    EXPECT_EQ(form->BtGoTo->text(), "Installer");
    // The button hint is the word Update, not an address, and the notice has neither domain nor
    // picture.
    EXPECT_EQ(form->GetGoToHint(), "Update");
    EXPECT_TRUE(form->ImageEnView->isHidden());
}

TEST_F(TFormNotifTest, DisplayOfANoticeWhoseInstallerWentMissingDiscardsIt) {
    WriteInstaller(6, 4, 0, 0);
    form->AddNotification(Record(1));
    AddUpdateNotice();
    // Record 1 goes on display first. After the installer is removed, displaying the notice
    // discards it, and record 1 remains on display.
    form->Display(form->GetNotifications().front().get());
    QFile::remove(InstallerPath());
    form->Display(form->GetNotifications().back().get());
    EXPECT_EQ(HeldIDs(), (QList<int>{1}));
    EXPECT_EQ(form->GetTag(), 1);
    EXPECT_EQ(form->LabelTitle->text(), "Titre 1");
}

TEST_F(TFormNotifTest, AutoAdvanceShowsEachNewRecordThenHides) {
    for (int id = 1; id <= 3; ++id)
        form->AddNotification(Record(id));
    form->ShowNext();
    // Each tick, called directly here, moves to the next record not yet displayed. After record 3
    // there is none left, so the window hides and the timer stops.
    for (int id = 1; id <= 3; ++id) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->GetTag(), id);
        EXPECT_TRUE(form->TimerAuto->isActive());
        form->TimerAutoTimer();
    }
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->TimerAuto->isActive());
    for (const auto& record : form->GetNotifications())
        EXPECT_EQ(record->GetNew(), ItemState::Displayed);
    // Hiding removes nothing: all three records stay held, now marked Displayed.
    EXPECT_EQ(form->GetCount(), 3);
}

TEST_F(TFormNotifTest, ButtonsFollowThePlaceOfTheRecordOnDisplay) {
    form->AddNotification(Record(1));
    form->ShowNext();
    EXPECT_FALSE(form->BtPrevious->isEnabled());
    EXPECT_FALSE(form->BtNext->isEnabled());

    form->AddNotification(Record(2));
    form->AddNotification(Record(3));
    EXPECT_FALSE(form->BtNext->isEnabled());  // brought up to date only by the next display

    // Enabled by hand because the button's state is stale until the next display; otherwise the
    // click would be ignored.
    form->BtNext->setEnabled(true);
    form->BtNext->click();
    EXPECT_EQ(form->GetTag(), 2);
    // Moving by hand stops the auto timer.
    EXPECT_FALSE(form->TimerAuto->isActive());
    EXPECT_TRUE(form->BtPrevious->isEnabled());
    EXPECT_TRUE(form->BtNext->isEnabled());
    form->BtNext->click();
    EXPECT_EQ(form->GetTag(), 3);
    EXPECT_FALSE(form->BtNext->isEnabled());
    // Calling the slot directly at the last record bypasses the disabled button. The slot must
    // still leave record 3 on display.
    form->BtNextClick();
    EXPECT_EQ(form->GetTag(), 3);
    form->BtPrevious->click();
    form->BtPrevious->click();
    EXPECT_EQ(form->GetTag(), 1);
    EXPECT_FALSE(form->BtPrevious->isEnabled());
    form->BtPreviousClick();
    EXPECT_EQ(form->GetTag(), 1);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(TFormNotifTest, RecordDroppedByTheLimitLeavesNoNeighbours) {
    form->AddNotification(Record(1));
    form->AddNotification(Record(2));
    form->ShowNext();
    // Record 1, still on display, is pushed out by the twenty-first record, leaving records 2 to
    // 21 held.
    for (int id = 3; id <= 21; ++id)
        form->AddNotification(Record(id));
    ASSERT_EQ(HeldIDs().first(), 2);
    // Neither button moves away from a record that is no longer held. The display stays on record
    // 1, with its own text and link.
    form->BtNextClick();
    form->BtPreviousClick();
    EXPECT_EQ(form->GetTag(), 1);
    EXPECT_EQ(form->LabelTitle->text(), "Titre 1");
    EXPECT_EQ(form->GetGoToHint(), "https://site1.example/article");
}

TEST_F(TFormNotifTest, ClosedWindowComesBackAtTheNextTick) {
    form->AddNotification(Record(1));
    form->AddNotification(Record(2));
    form->ShowNext();
    // Closing only hides the window; the timer keeps running, so the next new record can bring it
    // back.
    form->BtClose->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->TimerAuto->isActive());
    form->TimerAutoTimer();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->GetTag(), 2);
    form->BtCloseClick();
    // With no new record left, the tick leaves the closed window hidden.
    form->TimerAutoTimer();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(TFormNotifTest, OutdatedNoticePickedByShowNextShowsNothingUntilTheNextTick) {
    WriteInstaller(6, 4, 0, 0);
    AddUpdateNotice();
    form->AddNotification(Record(5));
    WriteInstaller(6, 3, 0, 0);
    HandOverInstallerCheck();
    form->ShowNext();
    // ShowNext discards the outdated notice but does not fall through to record 5. The
    // still-active timer brings record 5 up on the next tick.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->GetTag(), -1);
    EXPECT_EQ(HeldIDs(), (QList<int>{5}));
    EXPECT_TRUE(form->TimerAuto->isActive());
    form->TimerAutoTimer();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->GetTag(), 5);
}

TEST_F(TFormNotifTest, ShowingPlacesTheWindowAtTheBottomRightAndDisplaysTheOldest) {
    form->AddNotification(Record(8));
    form->AddNotification(Record(9));
    form->show();
    // The available geometry leaves out task bars, and the window's outer frame must sit flush
    // with its bottom-right corner.
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form->frameGeometry().bottomRight(), workArea.bottomRight());
    EXPECT_EQ(form->GetTag(), 8);
    form->hide();
    // BtNextClick still moves to record 9 while the window is hidden.
    form->BtNextClick();
    form->show();
    EXPECT_EQ(form->GetTag(), 9);  // shown again unchanged
    EXPECT_EQ(form->frameGeometry().bottomRight(), workArea.bottomRight());
}

TEST_F(TFormNotifTest, SettingsButtonIsForwarded) {
    int clicks = 0;
    // Each click of the settings button must emit SettingsClicked exactly once.
    QObject::connect(form.get(), &TFormNotif::SettingsClicked, [&clicks] { ++clicks; });
    form->BtSettings->click();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
