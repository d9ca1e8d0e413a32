/*
 * Checks the main window's geometry under feed names, items and addresses too long for it: a fixed
 * 348 by 439 client area centred on the screen, lists whose items fit the visible width without
 * sideways scrolling, feed captions that stay distinct and within their rectangles, a newly added
 * feed scrolled into sight, and a drop-down kept narrow and on screen. Each test builds a
 * NotifierUnderTest from the feed lists made here, optionally with items stored before the start,
 * then shows the form and calls Settle before measuring, since layouts and resizes are applied
 * through posted events.
 */
#include "ElidingComboBox.h"
#include "NotifierUnderTest.h"
#include "TFeedItemDelegate.h"
#include "TInfoNotification.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointingDevice>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Nothing listens on the discard port: the polls of these feeds fail at once and keep their items.
QString DeadAddress(const QString& path) {
    return QStringLiteral("http://127.0.0.1:9/") + path;
}

const QString LongName = QStringLiteral(
    "Archives départementales et registres paroissiaux numérisés de la "
    "Haute-Vallée, avec les tables décennales et les recensements");
// A single word of 120 characters with no space, so no line break can shorten it; the lists must
// still show no horizontal scroll bar.
const QString LongWord = QString(120, QLatin1Char('W'));

// Ten long items of the first built-in feed, stored before the start: the start fills the
// notification list while the window is hidden.
void StoreLongItems(const NotifierUnderTest& notifier) {
    // Writes to the same store file the start reads, so the items are already there when the
    // window fills its list.
    TDataModuleBDD store(nullptr, notifier.DataFolder() + QStringLiteral("BDD.adb"));
    store.Init();
    for (int number = 1; number <= 10; ++number) {
        TInfoNotification item;
        item.SetTitle(QStringLiteral("Relevé %1 : ").arg(number) + LongName);
        item.SetDescription(LongName + QLatin1Char(' ') + LongWord + QLatin1Char(' ') + LongName);
        item.SetMD5(QStringLiteral("releve-%1").arg(number));
        item.SetURL(DeadAddress(QStringLiteral("releve/%1").arg(number)));
        // Every item gets the same publication date, so only the title and description vary
        // between them.
        item.SetDatePub(TDateTime::FromQDateTime(QDateTime(QDate(2024, 11, 28), QTime(23, 59, 58))));
        store.StoreItem(&item, 1);
    }
    store.CloseDatabase();
}

NotifierUnderTest::FeedList FeedsNamed(const QStringList& names) {
    NotifierUnderTest::FeedList feeds;
    for (const QString& name : names)
        feeds.emplace_back(
            name, DeadAddress(QStringLiteral("flux/") + QString(name).replace(QLatin1Char(' '), QLatin1Char('-'))));
    return feeds;
}

// Three rounds let events posted while earlier events are handled, such as a relayout after a
// resize, run as well.
void Settle() {
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

// Pairs a list with the label that failure messages print for it.
struct ListCheck {
    const char* name;
    QListWidget* list;
};

// Every item lies within the list's visible width and fills it; nothing scrolls sideways.
void ExpectItemsWithinTheVisibleWidth(const ListCheck& check, const char* when) {
    QListWidget& list = *check.list;
    ASSERT_GT(list.count(), 0) << check.name << ", " << when;
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible()) << check.name << ", " << when;
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0) << check.name << ", " << when;
    // The viewport's width excludes the vertical scroll bar, so items must fit beside it when it
    // shows.
    const int visibleWidth = list.viewport()->width();
    for (int row = 0; row < list.count(); ++row) {
        const QRect item = list.visualItemRect(list.item(row));
        EXPECT_GE(item.left(), 0) << check.name << " row " << row << ", " << when;
        EXPECT_LE(item.right(), visibleWidth - 1) << check.name << " row " << row << ", " << when;
        // Allows only the list's spacing on each side: with a 320 pixel viewport and spacing 2,
        // each item must be at least 316 pixels wide.
        EXPECT_GE(item.width(), visibleWidth - 2 * list.spacing()) << check.name << " row " << row << ", " << when;
    }
}

// Three namings: a short name, a name longer than the window, and an unbreakable word beside a
// short name.
TEST(MainWindowLayoutTest, ClientAreaIs348By439AndCentredWhateverTheFeedsAreCalled) {
    const QStringList cases[] = {
        {QStringLiteral("Cousins")},
        {LongName},
        {LongWord, QStringLiteral("Court")},
    };
    for (const QStringList& names : cases) {
        NotifierUnderTest notifier(FeedsNamed(names));
        TFormMain& form = notifier.Form();
        form.show();
        Settle();
        // Limited to 30 characters so failure messages stay readable.
        const std::string label = names.join(QLatin1Char('|')).left(30).toStdString();
        EXPECT_EQ(form.size(), QSize(348, 439)) << label;
        EXPECT_LE(form.minimumSizeHint().width(), 348) << label;
        EXPECT_LE(form.ComboxFeed->geometry().right(), form.Panel5->width()) << label;
        // Every name reads from its start, ending with "…" when it is too long for the box.
        auto* selector = qobject_cast<ElidingComboBox*>(form.ComboxFeed);
        ASSERT_NE(selector, nullptr);
        for (int index = 0; index < selector->count(); ++index) {
            selector->setCurrentIndex(index);
            const QString shown = selector->ShownText();
            const QString name = selector->itemText(index);
            // Dropping the ellipsis leaves the shown prefix, which must begin the full name; a
            // shown text equal to the name needs no ellipsis.
            EXPECT_TRUE(shown == name || (shown.endsWith(QChar(0x2026)) && name.startsWith(shown.chopped(1))))
                << shown.toStdString();
            EXPECT_LE(selector->fontMetrics().horizontalAdvance(shown), selector->width()) << shown.toStdString();
        }
        const QRect screen = form.screen()->availableGeometry();
        // One pixel of slack covers the rounding when the screen and frame differ in size by an
        // odd number of pixels.
        EXPECT_LE((form.frameGeometry().center() - screen.center()).manhattanLength(), 1) << label;
        // Turning to the settings page does not widen the window either.
        form.PageControl->setCurrentWidget(form.TSParam);
        Settle();
        EXPECT_EQ(form.size(), QSize(348, 439)) << label;
    }
}

TEST(MainWindowLayoutTest, ListsLayTheirItemsOutToTheVisibleWidthFromTheFirstFill) {
    QStringList names;
    for (int number = 1; number <= 8; ++number)
        names << QStringLiteral("%1 %2").arg(LongName).arg(number);
    NotifierUnderTest notifier(FeedsNamed(names), StoreLongItems);
    TFormMain& form = notifier.Form();
    // The ten stored items are all in the list before the window is ever shown.
    ASSERT_EQ(form.AdvSmoothListBoxItem->count(), 10);
    const ListCheck notifications{"notification list", form.AdvSmoothListBoxItem};
    const ListCheck feeds{"feed list", form.AdvSmoothListBox};

    // Both lists were filled by the start, while the window was hidden.
    form.show();
    Settle();
    ExpectItemsWithinTheVisibleWidth(notifications, "first fill");
    // Ten items overflow the list's height, so the vertical scroll bar narrows the viewport that
    // the items must still fit.
    EXPECT_TRUE(form.AdvSmoothListBoxItem->verticalScrollBar()->isVisible());
    form.PageControl->setCurrentWidget(form.TSParam);
    Settle();
    ExpectItemsWithinTheVisibleWidth(feeds, "first fill");
    EXPECT_TRUE(form.AdvSmoothListBox->verticalScrollBar()->isVisible());

    // Filled again while shown.
    form.EditNameFeed->setText(QStringLiteral("Encore"));
    form.EditLinkFeed->setText(DeadAddress(LongWord));
    // Adding a feed refills the feed list while the window is shown, which the next check
    // measures.
    form.BtAddClick();
    Settle();
    ExpectItemsWithinTheVisibleWidth(feeds, "feed added");
    form.PageControl->setCurrentWidget(form.TSNotif);
    form.RefreshNotifList(1);
    Settle();
    ExpectItemsWithinTheVisibleWidth(notifications, "refilled");

    // A wider window takes the items with it.
    form.resize(448, 439);
    Settle();
    ExpectItemsWithinTheVisibleWidth(notifications, "window widened");
}

}  // namespace

namespace {

// Feeds of one site whose addresses differ only in their middle, and are longer than the feed list.
NotifierUnderTest::FeedList FeedsAlikeButInTheMiddle(int count) {
    // Only the commune differs between addresses, e.g. number 3 gives
    // "...commune=Saint-Germain-3&serie=E-depot&tri=date-descendante", so a caption cut at either
    // end would make them look alike.
    NotifierUnderTest::FeedList feeds;
    for (int number = 1; number <= count; ++number)
        feeds.emplace_back(QStringLiteral("Flux"),
                           QStringLiteral("http://127.0.0.1:34567/archives/registres-paroissiaux/recherche?commune=%1"
                                          "&serie=E-depot&tri=date-descendante")
                               .arg(QStringLiteral("Saint-Germain-%1").arg(number)));
    return feeds;
}

// The window shown on its settings page, laid out.
TFormMain& OnSettingsPage(NotifierUnderTest& notifier) {
    TFormMain& form = notifier.Form();
    form.show();
    form.PageControl->setCurrentWidget(form.TSParam);
    Settle();
    return form;
}

TEST(MainWindowLayoutTest, LongFeedAddressesReadApartInTheListAndWholeInTheirTooltips) {
    NotifierUnderTest notifier(FeedsAlikeButInTheMiddle(15));
    QListWidget& list = *OnSettingsPage(notifier).AdvSmoothListBox;
    // The 15 given feeds follow two other rows, which is why the loop below reads row number + 1.
    ASSERT_EQ(list.count(), 17);
    QStringList shown;
    for (int row = 0; row < list.count(); ++row) {
        const QListWidgetItem* item = list.item(row);
        EXPECT_EQ(item->toolTip(), item->text()) << row;
        const QModelIndex index = list.model()->index(row, 0);
        // Uses the delegate's own text rectangle and caption, so the test measures exactly what
        // the delegate paints.
        const QRect textRect = TFeedItemDelegate::TextRect(list.visualItemRect(item), index);
        const QString caption = TFeedItemDelegate::ShownCaption(index, list.font(), textRect.width());
        EXPECT_LE(list.fontMetrics().horizontalAdvance(caption), textRect.width()) << caption.toStdString();
        EXPECT_FALSE(shown.contains(caption)) << caption.toStdString();
        shown << caption;
    }
    // What tells an address apart is in sight.
    for (int number = 1; number <= 15; ++number)
        EXPECT_TRUE(shown[number + 1].contains(QStringLiteral("-%1&").arg(number))) << shown[number + 1].toStdString();
}

// Eight given feeds, the two other rows and the new one make 11, the new one at row 10, below the
// visible part of the list.
TEST(MainWindowLayoutTest, FeedAddedBelowTheFoldIsScrolledTo) {
    NotifierUnderTest notifier(FeedsAlikeButInTheMiddle(8));
    TFormMain& form = OnSettingsPage(notifier);
    QListWidget& list = *form.AdvSmoothListBox;
    form.EditNameFeed->setText(QStringLiteral("Nouveau"));
    form.EditLinkFeed->setText(DeadAddress(QStringLiteral("nouveau")));
    form.BtAddClick();
    Settle();
    ASSERT_EQ(list.count(), 11);
    // The new row's whole rectangle, not just part of it, must lie in the viewport.
    EXPECT_TRUE(list.viewport()->rect().contains(list.visualItemRect(list.item(10))))
        << list.visualItemRect(list.item(10)).top() << " in " << list.viewport()->height();
}

TEST(MainWindowLayoutTest, DropDownOfLongFeedNamesStaysNarrowAndOnTheScreen) {
    const QString longName = LongName + QLatin1Char(' ') + LongName.left(125 - LongName.size() - 1);
    NotifierUnderTest notifier(FeedsNamed({QStringLiteral("Cousins"), longName}));
    TFormMain& form = notifier.Form();
    form.show();
    Settle();
    const QRect screen = form.screen()->availableGeometry();
    const QSize frame = form.frameGeometry().size();
    // The window is tried at the screen's top-left corner and where its frame's bottom-right
    // corner meets the screen's, so the popup is checked against both edges.
    for (const QPoint& corner :
         {screen.topLeft(), screen.bottomRight() - QPoint(frame.width(), frame.height()) + QPoint(1, 1)}) {
        form.move(corner);
        Settle();
        form.ComboxFeed->showPopup();
        Settle();
        QWidget* popup = form.ComboxFeed->view()->window();
        ASSERT_NE(popup, &form);
        EXPECT_TRUE(popup->isVisible());
        // The popup may grow past the combo box's width but never beyond this multiple of the
        // window's width.
        const int widest = int(form.width() * ElidingComboBox::MaximumPopupScale);
        EXPECT_LE(popup->width(), widest);
        EXPECT_GE(popup->width(), form.ComboxFeed->width());
        EXPECT_TRUE(screen.contains(popup->geometry())) << popup->geometry().left() << " " << popup->geometry().right();
        EXPECT_GE(popup->geometry().left(), form.frameGeometry().left());
        EXPECT_LE(popup->geometry().right(), form.frameGeometry().right());
        // The long name is cut to the list's width.
        const QAbstractItemView* view = form.ComboxFeed->view();
        EXPECT_LE(view->visualRect(view->model()->index(1, 0)).right(), view->viewport()->width() - 1);
        form.ComboxFeed->hidePopup();
        Settle();
    }
    // The drop-down made Qt's default pointing device, which the application would free at
    // exit after the registry that it leaves on the way: it goes now, while the registry lives.
    delete QPointingDevice::primaryPointingDevice();
}

}  // namespace
