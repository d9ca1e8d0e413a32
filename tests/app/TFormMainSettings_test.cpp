/*
 * Tests the main form's settings page and the question it asks before deleting a feed. The
 * FeedSettingsTest fixture starts a notifier with one user feed, Un, next to the two built-in
 * feeds, and shows the window. Tests add feeds through the name and address edits with the add
 * button or Enter. They delete feeds through the item's delete symbol, its image-click handler or
 * the Delete key, then check storage, the settings list and the selector. Modal questions are
 * answered by AnswerConfirmation, which polls for the active message box on a timer while the
 * action runs. Other tests cover the autostart desktop entry and the program icon file.
 */
#include "FeedSite.h"
#include "FileContent.h"
#include "KeyClick.h"
#include "MessageRecorder.h"
#include "NotifierIcons.h"
#include "NotifierProcess.h"
#include "NotifierUnderTest.h"
#include "TFeedItemDelegate.h"
#include "TFormNotif.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Dated from the real clock, two days back.
const QDateTime newest = QDateTime::currentDateTime().addDays(-2);

// What the confirmation showed, answered by clicking the button with the given caption.
struct Confirmation {
    // The question's message text.
    QString text;
    // Captions of every button the box offered, in the box's own order.
    QStringList buttons;
};

// Runs action while answering the first modal question with the button whose caption is
// answer (empty: closes it with Escape); whileOpen runs first, while the question is open.
std::optional<Confirmation> AnswerConfirmation(const QString& answer, const std::function<void()>& action,
                                               const std::function<void()>& whileOpen = {}) {
    std::optional<Confirmation> seen;
    // The watcher fires every 5 ms inside the nested event loop that the modal box runs, so the
    // question is seen and answered while action is still blocked waiting for it.
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Only the first box found is recorded and answered; ticks after that return at once,
        // leaving any later box alone.
        if (box == nullptr || seen) {
            return;
        }
        seen = Confirmation{box->text(), {}};
        if (whileOpen) {
            whileOpen();
        }
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            seen->buttons << button->text();
            if (button->text() == answer) {
                chosen = button;
            }
        }
        // When no caption equals answer, as with an empty one, reject closes the box as Escape
        // would.
        chosen ? chosen->click() : box->reject();
    });
    watcher.start();
    action();
    // If action returned without any box appearing, this waits up to 5000 ms for one and returns
    // empty if none shows.
    ProcessEventsUntil([&] { return seen.has_value(); }, 5000);
    return seen;
}

// A mouse of the test's own, never registered nor freed: Qt's default device would be freed
// at exit after the registry it unregisters from.
const QPointingDevice* TestMouse() {
    // Created on first use and shared by every synthetic mouse event the tests send.
    static const QPointingDevice* mouse =
        new QPointingDevice(QStringLiteral("souris de test"), 1, QInputDevice::DeviceType::Mouse,
                            QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3);
    return mouse;
}

class FeedSettingsTest : public ::testing::Test {
protected:
    // Nouveau is served from the start but not configured, so it is only fetched once a test adds
    // it.
    FeedSettingsTest() {
        site.SetFeed("un", Rss2Document(site.Url("un"), SampleItems(QStringLiteral("Un"), 2, newest)));
        site.SetFeed("nouveau", Rss2Document(site.Url("nouveau"), SampleItems(QStringLiteral("Nouveau"), 4, newest)));
        notifier =
            std::make_unique<NotifierUnderTest>(NotifierUnderTest::FeedList{{QStringLiteral("Un"), site.Url("un")}});
        EXPECT_TRUE(notifier->WaitForStartPolls());
        // The settings page is used while the window is visible.
        Form().show();
    }

    TFormMain& Form() { return notifier->Form(); }
    QListWidget& FeedList() { return *Form().AdvSmoothListBox; }
    QStringList Captions() {
        QStringList captions;
        for (int row = 0; row < FeedList().count(); ++row) {
            captions << FeedList().item(row)->text();
        }
        return captions;
    }
    // Counts every stored feed, built-in ones included: 3 at the start.
    int StoredFeedCount() { return static_cast<int>(DataModuleBDD->GetFeedURLs(FeedType::Any).size()); }

    FeedSite site;
    std::unique_ptr<NotifierUnderTest> notifier;
};

// Rows follow ascending ids 1 to 3: the two built-in addresses, then Un, which alone carries the
// delete image.
TEST_F(FeedSettingsTest, ListShowsEveryFeedByAddressWithTheDeleteImageForUserFeedsOnly) {
    EXPECT_EQ(Captions(), (QStringList{BuiltInFeedURLNews(), BuiltInFeedURLLignees(), site.Url("un")}));
    const bool deleteImages[] = {false, false, true};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(FeedList().item(row)->data(FeedItemRole::DeleteImage).toBool(), deleteImages[row]) << row;
        EXPECT_EQ(FeedList().item(row)->data(FeedItemRole::Tag).toInt(), row + 1);
    }
}

TEST_F(FeedSettingsTest, AddWithAnEmptyNameOrAddressChangesNothing) {
    struct Case {
        const char* name;
        const char* link;
    };
    // Each case lacks a name, an address or both. The click stores nothing and leaves both edits
    // as typed so they can be completed.
    for (const Case& testCase : {Case{"", "http://127.0.0.1:9/x"}, Case{"Nom", ""}, Case{"", ""}}) {
        Form().EditNameFeed->setText(QString::fromUtf8(testCase.name));
        Form().EditLinkFeed->setText(QString::fromUtf8(testCase.link));
        Form().BtAddClick();
        EXPECT_EQ(StoredFeedCount(), 3);
        EXPECT_EQ(FeedList().count(), 3);
        EXPECT_EQ(Form().ComboxFeed->count(), 3);
        EXPECT_EQ(Form().EditNameFeed->text(), QString::fromUtf8(testCase.name));
        EXPECT_EQ(Form().EditLinkFeed->text(), QString::fromUtf8(testCase.link));
    }
}

// An address that no poll would fetch is refused with a message while it can be corrected:
// nothing is stored, and both edits keep what was typed.
TEST_F(FeedSettingsTest, AddRefusesAnAddressThatIsNoWebAddressAndSaysWhy) {
    // The cases are a file address, an address with no scheme, an https address with no host, and
    // one starting with a right-to-left override character, so that it may display like a web
    // address without beginning with http.
    for (const QString& link : {QStringLiteral("file:///etc/hostname"), QStringLiteral("www.exemple.fr/flux"),
                                QStringLiteral("https:///flux"), QStringLiteral("\u202Esptth://127.0.0.1:9/x")}) {
        // A fresh recorder per case, so each case expects exactly one message.
        const MessageRecorder messages;
        Form().EditNameFeed->setText(QStringLiteral("Nom"));
        Form().EditLinkFeed->setText(link);
        Form().BtAddClick();
        EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("L'adresse « %1 » n'est pas une adresse web : elle "
                                                               "doit commencer par http:// ou https:// et nommer "
                                                               "un serveur.")
                                                    .arg(link)})
            << link.toStdString();
        EXPECT_EQ(StoredFeedCount(), 3);
        EXPECT_EQ(FeedList().count(), 3);
        EXPECT_EQ(Form().ComboxFeed->count(), 3);
        EXPECT_EQ(Form().EditNameFeed->text(), QStringLiteral("Nom"));
        EXPECT_EQ(Form().EditLinkFeed->text(), link);
    }
}

TEST_F(FeedSettingsTest, AddedFeedIsStoredAsTypedListedAndPolledAtOnce) {
    // Leading spaces, quotes and statement-like text must come back from storage exactly as typed.
    const QString name = QStringLiteral("  Nom'); DROP TABLE TableURL; --");
    Form().EditNameFeed->setText(name);
    Form().EditLinkFeed->setText(site.Url("nouveau"));
    // Index 1 is selected beforehand to check that adding a feed keeps the current selection.
    Form().ComboxFeed->setCurrentIndex(1);
    Form().BtAddClick();

    EXPECT_TRUE(Form().EditNameFeed->text().isEmpty());
    EXPECT_TRUE(Form().EditLinkFeed->text().isEmpty());
    const TFeedMap names = DataModuleBDD->GetFeedNames(FeedType::Any);
    ASSERT_EQ(names.size(), 4u);
    // The last map entry is taken as the new feed; its id is also the one the selector gives the
    // fourth entry.
    EXPECT_EQ(names.rbegin()->second, name);
    EXPECT_EQ(Captions().last(), site.Url("nouveau"));
    EXPECT_TRUE(FeedList().item(3)->data(FeedItemRole::DeleteImage).toBool());
    EXPECT_EQ(Form().ComboxFeed->itemText(3), name);
    EXPECT_EQ(Form().ComboxFeed->itemData(3).toInt(), names.rbegin()->first);
    EXPECT_EQ(Form().ComboxFeed->currentIndex(), 1);

    // The one-feed poll hands its newest item to the pop-up.
    EXPECT_TRUE(ProcessEventsUntil([] {
        return !FormNotif->GetNotifications().empty() &&
               FormNotif->GetNotifications().back()->GetTitle() == QStringLiteral("Nouveau 4");
    }));
    EXPECT_EQ(site.Downloads("nouveau"), 1);
}

// Adding the Lignees built-in address again yields a fourth feed without the delete image, so the
// image follows whether the address is built in. Adding Un's address again yields a fifth feed
// that does carry the image and is polled, raising Un's downloads to 2.
TEST_F(FeedSettingsTest, FeedWithABuiltInAddressGetsNoDeleteImageAndAStoredAddressASecondFeed) {
    for (const QString& link : {BuiltInFeedURLLignees(), site.Url("un")}) {
        Form().EditNameFeed->setText(QStringLiteral("Copie"));
        Form().EditLinkFeed->setText(link);
        Form().BtAddClick();
        EXPECT_EQ(Captions().last(), link);
    }
    EXPECT_EQ(StoredFeedCount(), 5);
    EXPECT_FALSE(FeedList().item(3)->data(FeedItemRole::DeleteImage).toBool());
    EXPECT_TRUE(FeedList().item(4)->data(FeedItemRole::DeleteImage).toBool());
    EXPECT_TRUE(ProcessEventsUntil([&] { return site.Downloads("un") == 2; }));
}

TEST_F(FeedSettingsTest, DeleteAsksFirstAndOnlyYesRemovesTheFeedAndItsItems) {
    // Id 3 is Un, the only user feed, which holds 2 stored items.
    const int feedId = 3;
    ASSERT_EQ(DataModuleBDD->GetFeedNotifications(feedId, 10).size(), 2u);
    // No, Cancel and Escape (the empty answer) each leave the feed in place. Every time, the box
    // offers exactly Oui, Non and Annuler.
    for (const QString& answer : {QStringLiteral("Non"), QStringLiteral("Annuler"), QString()}) {
        const auto seen = AnswerConfirmation(answer, [&] { Form().AdvSmoothListBoxItemImageClick(2); });
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->text, QStringLiteral("Êtes vous sûr de vouloir supprimer ce flux ?"));
        EXPECT_EQ(seen->buttons.size(), 3);
        EXPECT_TRUE(seen->buttons.contains(QStringLiteral("Oui")));
        EXPECT_TRUE(seen->buttons.contains(QStringLiteral("Non")));
        EXPECT_TRUE(seen->buttons.contains(QStringLiteral("Annuler")));
        EXPECT_EQ(FeedList().count(), 3) << answer.toStdString();
        EXPECT_EQ(StoredFeedCount(), 3);
    }

    // A click on the item's delete symbol asks the same question.
    FeedList().scrollToItem(FeedList().item(2));
    // ImageRect maps the row's rect to the delete symbol's area, and its centre is the point
    // clicked.
    const QPoint symbol = TFeedItemDelegate::ImageRect(FeedList().visualItemRect(FeedList().item(2))).center();
    const auto seen = AnswerConfirmation(QStringLiteral("Oui"), [&] {
        // A press then a release are sent straight to the viewport, with the test's own mouse as
        // the device.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, symbol, symbol, FeedList().viewport()->mapToGlobal(symbol), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier,
                              TestMouse());
            QApplication::sendEvent(FeedList().viewport(), &event);
        }
    });
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(Captions(), (QStringList{BuiltInFeedURLNews(), BuiltInFeedURLLignees()}));
    EXPECT_EQ(StoredFeedCount(), 2);
    EXPECT_TRUE(DataModuleBDD->GetFeedNotifications(feedId, 10).empty());
    // The selector keeps the deleted feed until the next start; choosing it shows nothing.
    ASSERT_EQ(Form().ComboxFeed->count(), 3);
    Form().ComboxFeed->setCurrentIndex(2);
    Form().ComboxFeedChange();
    EXPECT_EQ(Form().AdvSmoothListBoxItem->count(), 0);
}

TEST_F(FeedSettingsTest, EnterInEitherFieldAddsTheFeedAsAjouterDoes) {
    const struct {
        QLineEdit* field;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{Form().EditNameFeed, Qt::Key_Return, Qt::NoModifier},
                 {Form().EditLinkFeed, Qt::Key_Enter, Qt::KeypadModifier}};
    // Return in the name edit, then keypad Enter in the address edit, each add a feed. The stored
    // count goes 4 then 5, and the selector gains the feed at its last index.
    int feeds = 3;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.field->objectName().toStdString());
        Form().EditNameFeed->setText(QStringLiteral("Nouveau"));
        Form().EditLinkFeed->setText(site.Url("nouveau"));
        KeyClick(entry.field, entry.key, entry.modifiers);
        ++feeds;
        EXPECT_EQ(StoredFeedCount(), feeds);
        EXPECT_EQ(Captions().last(), site.Url("nouveau"));
        EXPECT_EQ(Form().ComboxFeed->itemText(feeds - 1), QStringLiteral("Nouveau"));
        EXPECT_TRUE(Form().EditNameFeed->text().isEmpty());
        EXPECT_TRUE(Form().EditLinkFeed->text().isEmpty());
    }
    // Both added feeds share Nouveau's address, so their two polls make two downloads.
    EXPECT_TRUE(ProcessEventsUntil([&] { return site.Downloads("nouveau") == 2; }));
    // With a field empty, Enter adds nothing, as "Ajouter" does.
    Form().EditNameFeed->setText(QStringLiteral("Sans lien"));
    KeyClick(Form().EditNameFeed, Qt::Key_Return);
    EXPECT_EQ(StoredFeedCount(), feeds);
    EXPECT_EQ(Form().EditNameFeed->text(), QStringLiteral("Sans lien"));
}

TEST_F(FeedSettingsTest, DeleteKeyOnAFeedAsksAsItsDeleteSymbolDoes) {
    FeedList().setFocus();
    // A built-in feed shows no delete symbol: the key asks nothing. The key's handler has run
    // once a call queued after it has.
    int questions = 0;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++questions;
            box->reject();
        }
    });
    watcher.start();
    FeedList().setCurrentRow(0);
    KeyClick(&FeedList(), Qt::Key_Delete);
    bool keyHandled = false;
    QMetaObject::invokeMethod(
        qApp, [&] { keyHandled = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(ProcessEventsUntil([&] { return keyHandled; }));
    watcher.stop();
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(FeedList().count(), 3);

    // Row 2 is Un, a user feed, so Delete asks the question and Oui removes it.
    FeedList().setCurrentRow(2);
    const auto seen = AnswerConfirmation(QStringLiteral("Oui"), [&] { KeyClick(&FeedList(), Qt::Key_Delete); });
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->text, QStringLiteral("Êtes vous sûr de vouloir supprimer ce flux ?"));
    EXPECT_EQ(Captions(), (QStringList{BuiltInFeedURLNews(), BuiltInFeedURLLignees()}));
    EXPECT_EQ(StoredFeedCount(), 2);
}

// While the delete question opened from the settings page is up, a tray click and the
// notification-settings action both leave the settings page current. Once the question is
// answered, 2 feeds remain and a tray click turns to the notifications page.
TEST(FeedDeletionQuestionTest, PageOfTheOpenQuestionStaysUnderItWhateverTheTrayAsks) {
    // Nothing listens on the discard port: the pop-up stays empty, and a tray click shows the window.
    NotifierUnderTest notifier({{QStringLiteral("Un"), QStringLiteral("http://127.0.0.1:9/un")}});
    ASSERT_TRUE(notifier.WaitForStartPolls());
    TFormMain& form = notifier.Form();
    ASSERT_EQ(FormNotif->GetCount(), 0);
    form.Param1Click();
    QList<QWidget*> pagesWhileOpen;
    const auto seen = AnswerConfirmation(
        QStringLiteral("Oui"), [&] { form.AdvSmoothListBoxItemImageClick(2); },
        [&] {
            form.TrayIconClick();
            pagesWhileOpen << form.PageControl->currentWidget();
            form.NotifSettingsClick();
            pagesWhileOpen << form.PageControl->currentWidget();
        });
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(pagesWhileOpen, QList<QWidget*>(2, form.TSParam));
    EXPECT_EQ(form.AdvSmoothListBox->count(), 2);
    // Once it is answered, a tray click turns to the notifications again.
    form.TrayIconClick();
    EXPECT_EQ(form.PageControl->currentWidget(), form.TSNotif);
}

// Checking the box writes a desktop entry that names the running program, and unchecking removes
// it. An entry already present when the box is checked is left untouched, and unchecking still
// removes it.
TEST_F(FeedSettingsTest, AutostartEntryFollowsTheBoxAndAnExistingOneIsKept) {
    const QString entry = notifier->AutostartEntry();
    ASSERT_FALSE(Form().ChkLanceAuto->isChecked());

    Form().ChkLanceAuto->setChecked(true);
    ASSERT_TRUE(QFile::exists(entry));
    const QByteArray written = ReadFileContent(entry);
    EXPECT_TRUE(written.contains("[Desktop Entry]"));
    EXPECT_TRUE(written.contains(QFile::encodeName(QCoreApplication::applicationFilePath())));

    Form().ChkLanceAuto->setChecked(false);
    EXPECT_FALSE(QFile::exists(entry));

    WriteFileContent(entry, "[Desktop Entry]\nExec=autre-chose\n");
    Form().ChkLanceAuto->setChecked(true);
    EXPECT_EQ(ReadFileContent(entry), QByteArray("[Desktop Entry]\nExec=autre-chose\n"));
    Form().ChkLanceAuto->setChecked(false);
    EXPECT_FALSE(QFile::exists(entry));
}

// The keys of a desktop entry's text, with their values as written.
QMap<QString, QString> EntryKeys(const QByteArray& entry) {
    QMap<QString, QString> keys;
    for (const QString& line : QString::fromUtf8(entry).split(u'\n')) {
        // Lines with no '=' or with '=' first are skipped. A value keeps any further '='. A key
        // that appears twice keeps its last value, since QMap::insert replaces.
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

// Desktop session settings list the entry with the program's icon and a line that says what it is.
TEST_F(FeedSettingsTest, AutostartEntryNamesTheProgramsIconAndSaysWhatItIs) {
    Form().ChkLanceAuto->setChecked(true);
    const QMap<QString, QString> keys = EntryKeys(ReadFileContent(notifier->AutostartEntry()));
    EXPECT_EQ(keys.value(QStringLiteral("Icon")), InstalledProgramIconPath(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(keys.value(QStringLiteral("Comment")), QStringLiteral("Vos notifications de généalogie de Corvanelle"));
    Form().ChkLanceAuto->setChecked(false);
}

// The icon that the entry names is there beside the built programs, and is a picture.
TEST(ProgramIconFile, LiesBesideTheBuiltPrograms) {
    NotifierTestApplication();
    // Checks both the app's build path and the helper process's executable path; a null QImage
    // means the file is missing or is not a readable image.
    for (const QString& program :
         {QStringLiteral(CORVANELLE_BINARY_DIR "/app/notifications-corvanelle"), NotifierProcess::ExecutablePath()}) {
        SCOPED_TRACE(program.toStdString());
        const QImage icon(InstalledProgramIconPath(program));
        EXPECT_FALSE(icon.isNull());
    }
}

}  // namespace
