/*
 * Exercises the main window's notification list through a notifier run against a local feed site
 * that serves three user feeds of 0, 3 and 25 items. Each test builds its feeds, waits for the
 * start polls and shows the window. It then picks a feed in the selector and calls the form's
 * change handler, which refills the list from storage. Checks cover which items are listed and in
 * what order, the role data each row carries, row geometry and fonts, and how a click, Enter or
 * Space, the pop-up's read signal, or a link that is no web address marks an item read. Opened
 * addresses are captured by a replacement URL opener instead of reaching the desktop.
 */
#include "DateTimeText.h"
#include "FeedSite.h"
#include "KeyClick.h"
#include "NotifierUnderTest.h"
#include "ReplaceableHook.h"
#include "TFormNotif.h"
#include "TNotificationItemDelegate.h"
#include "UrlOpener.h"

#include <QComboBox>
#include <QImage>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

// Publication time of each feed's newest sample item, fixed at midnight; older items of the same
// feed follow an hour apart, as the expected Info text below shows.
const QDateTime newest = QDateTime(QDate(2024, 5, 17), QTime(0, 0));

// Three user feeds of 0, 3 and 25 items; the window shown on the "Notifications" page.
class NotificationListTest : public ::testing::Test {
protected:
    // The feeds are registered with the site before the notifier is made, so its start polls find
    // them. The window is shown only after those polls end, so every test starts from a polled,
    // stored state.
    NotificationListTest() {
        site.SetFeed("vide", Rss2Document(site.Url("vide"), {}));
        site.SetFeed("trois", Rss2Document(site.Url("trois"), SampleItems(QStringLiteral("Trois"), 3, newest)));
        site.SetFeed("beaucoup",
                     Rss2Document(site.Url("beaucoup"), SampleItems(QStringLiteral("Beaucoup"), 25, newest)));
        notifier = std::make_unique<NotifierUnderTest>(
            NotifierUnderTest::FeedList{{QStringLiteral("Vide"), site.Url("vide")},
                                        {QStringLiteral("Trois"), site.Url("trois")},
                                        {QStringLiteral("Beaucoup"), site.Url("beaucoup")}});
        EXPECT_TRUE(notifier->WaitForStartPolls());
        Form().show();
    }

    TFormMain& Form() { return notifier->Form(); }
    QListWidget& List() { return *Form().AdvSmoothListBoxItem; }
    // Setting the index alone is not relied on: the change handler is called explicitly, so each
    // call rebuilds the list from storage even when the index does not change. The tests use a
    // repeated Select(3) as a refill.
    void Select(int comboIndex) {
        Form().ComboxFeed->setCurrentIndex(comboIndex);
        Form().ComboxFeedChange();
    }
    // Lays out and grabs the viewport, then scans the top 30 pixel rows of the item's left graphic
    // strip for a pixel with strong red, fair green and little blue. Finding one counts as the
    // unread star being drawn.
    bool StarPainted(int row) {
        // Forces any pending layout so that visualItemRect and the grab both match the current
        // rows.
        List().doItemsLayout();
        const QImage image = List().viewport()->grab().toImage();
        const QRect item = List().visualItemRect(List().item(row));
        for (int y = item.top(); y < item.top() + 30; ++y) {
            for (int x = item.left(); x < item.left() + TNotificationItemDelegate::LeftGraphicWidth; ++x) {
                const QColor colour = image.pixelColor(x, y);
                if (colour.red() > 200 && colour.green() > 150 && colour.blue() < 100) {
                    return true;
                }
            }
        }
        return false;
    }

    FeedSite site;
    std::unique_ptr<NotifierUnderTest> notifier;
    QStringList opened;
    // Swaps in an opener that records each address it is given and reports success, so tests can
    // check what was opened without launching anything.
    const ScopedReplacement<UrlOpenerFunction> opener{SetUrlOpener, [this](const QUrl& address) {
                                                          opened << address.toString();
                                                          return true;
                                                      }};
};

// The selector holds five entries whose data are ids 1 to 5 in index order. Two entries come
// before the three user feeds, so Vide sits at index 2 and Beaucoup at index 4. The first entry is
// the one selected.
TEST_F(NotificationListTest, SelectorListsEveryFeedInAscendingIdWithTheFirstSelected) {
    QComboBox& combo = *Form().ComboxFeed;
    ASSERT_EQ(combo.count(), 5);
    for (int index = 0; index < combo.count(); ++index) {
        EXPECT_EQ(combo.itemData(index).toInt(), index + 1);
    }
    EXPECT_EQ(combo.itemText(2), QStringLiteral("Vide"));
    EXPECT_EQ(combo.itemText(4), QStringLiteral("Beaucoup"));
    EXPECT_EQ(combo.currentIndex(), 0);
}

TEST_F(NotificationListTest, ListShowsAtMostTheTenNewestItemsOfTheFeedNewestFirst) {
    struct Case {
        int comboIndex;
        const char* prefix;
        int stored;
    };
    // Combo indexes 2 to 4 pick Vide, Trois and Beaucoup; stored is how many items each of these
    // feeds holds.
    for (const Case& testCase : {Case{2, "Vide", 0}, Case{3, "Trois", 3}, Case{4, "Beaucoup", 25}}) {
        Select(testCase.comboIndex);
        // The list is capped at ten rows: Beaucoup's 25 items give 10 rows, Trois gives 3 and Vide
        // none.
        const int shown = std::min(testCase.stored, 10);
        ASSERT_EQ(List().count(), shown) << testCase.prefix;
        for (int row = 0; row < shown; ++row) {
            const QListWidgetItem* item = List().item(row);
            // Rows run newest first, so for Beaucoup row 0 holds item 25 and row 9 holds item 16.
            const int number = testCase.stored - row;
            const QString title = QStringLiteral("%1 %2").arg(QLatin1String(testCase.prefix)).arg(number);
            EXPECT_EQ(item->text(), QStringLiteral("\n") + title);
            EXPECT_EQ(item->data(NotificationItemRole::Notes).toString(),
                      QStringLiteral("Résumé de %1 : des actes retrouvés.").arg(title));
            // Item n of a feed with s items is published s − n hours before newest. For example,
            // Beaucoup's row 9 (item 16) is 9 hours earlier.
            const QDateTime published = newest.addSecs(-3600LL * (testCase.stored - number));
            EXPECT_EQ(item->data(NotificationItemRole::Info).toString(),
                      DateTimeToStr(TDateTime::FromQDateTime(published)));
            EXPECT_EQ(item->data(NotificationItemRole::Key).toString(),
                      QStringLiteral("https://example.org/%1/%2").arg(QLatin1String(testCase.prefix)).arg(number));
            // Tag is the item's stored id; only its positivity is checked.
            EXPECT_GT(item->data(NotificationItemRole::Tag).toInt(), 0);
            EXPECT_TRUE(item->data(NotificationItemRole::Unread).toBool());
            EXPECT_EQ(item->toolTip(), QStringLiteral("Double cliquer pour lire la suite"));
        }
    }
    // The newest item is published at midnight: its date stands alone.
    EXPECT_EQ(List().item(0)->data(NotificationItemRole::Info).toString(),
              QLocale::system().toString(newest.date(), QLocale::ShortFormat));
}

TEST_F(NotificationListTest, ItemsAreEightyPixelsHighFiveApartAndCarryTheirFonts) {
    Select(3);
    ASSERT_EQ(List().count(), 3);
    const QRect first = List().visualItemRect(List().item(0));
    const QRect second = List().visualItemRect(List().item(1));
    EXPECT_EQ(first.height(), 80);
    // QRect::bottom is top + height − 1, hence the − 1. A spacing of 5 is applied around each
    // item, so neighbouring rects are 10 pixels apart.
    EXPECT_EQ(second.top() - first.bottom() - 1, 2 * 5);
    EXPECT_EQ(List().spacing(), 5);
    auto* delegate = qobject_cast<TNotificationItemDelegate*>(List().itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->CaptionFont().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(delegate->CaptionFont().pixelSize(), 12);
    EXPECT_TRUE(delegate->CaptionFont().bold());
    EXPECT_EQ(delegate->InfoFont().pixelSize(), 11);
    EXPECT_TRUE(delegate->InfoFont().italic());
    // Filling the list leaves no row current.
    EXPECT_EQ(List().currentRow(), -1);
}

// Row r of Trois is item 3 − r, so clicking row 1 opens …/Trois/2. That row's star goes at once
// while row 0 keeps its own. The second refill shows the read state was stored, not only set on
// the row.
TEST_F(NotificationListTest, ClickOpensTheArticleStoresItAsReadAndTakesTheStarAway) {
    Select(3);
    ASSERT_TRUE(StarPainted(0));
    ASSERT_TRUE(StarPainted(1));
    Form().AdvSmoothListBoxItemItemClick(1);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.org/Trois/2")});
    EXPECT_FALSE(List().item(1)->data(NotificationItemRole::Unread).toBool());
    EXPECT_FALSE(StarPainted(1));
    EXPECT_TRUE(StarPainted(0));

    Select(3);
    EXPECT_EQ(List().item(1)->text(), QStringLiteral("\nTrois 2"));
    EXPECT_FALSE(List().item(1)->data(NotificationItemRole::Unread).toBool());
    EXPECT_TRUE(List().item(0)->data(NotificationItemRole::Unread).toBool());
}

TEST_F(NotificationListTest, EnterOrSpaceOnTheCurrentItemOpensItAsAClickDoes) {
    Select(3);
    ASSERT_EQ(List().count(), 3);
    List().setFocus();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
    } cases[] = {{Qt::Key_Return, Qt::NoModifier, 0},
                 {Qt::Key_Enter, Qt::KeypadModifier, 1},
                 {Qt::Key_Space, Qt::NoModifier, 2}};
    for (const auto& entry : cases) {
        // Names the key in any failure message, since the three cases share the same assertions.
        SCOPED_TRACE(QKeySequence(entry.key).toString().toStdString());
        opened.clear();
        // Rows 0, 1 and 2 hold items 3, 2 and 1, which gives the expected addresses. Keypad Enter
        // is sent with the keypad modifier, as a real keypad sends it.
        List().setCurrentRow(entry.row);
        ASSERT_TRUE(StarPainted(entry.row));
        KeyClick(&List(), entry.key, entry.modifiers);
        // The open is awaited through the event loop, because the key's handler may only run after
        // KeyClick returns.
        ASSERT_TRUE(ProcessEventsUntil([&] { return !opened.isEmpty(); }));
        EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.org/Trois/%1").arg(3 - entry.row)});
        EXPECT_FALSE(StarPainted(entry.row));
    }
    // Stored as read: a refill shows no star.
    Select(3);
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(List().item(row)->data(NotificationItemRole::Unread).toBool()) << row;
}

TEST_F(NotificationListTest, ArticleThatIsNoWebAddressIsNotOpenedButStillRead) {
    // A fourth item, an hour newer than the rest, is served. Its last sample entry is the newest
    // one, as it ends up in row 0, and its link is switched to a file address.
    std::vector<SampleItem> items = SampleItems(QStringLiteral("Trois"), 4, newest.addSecs(3600));
    items.back().link = QStringLiteral("file:///etc/passwd");
    site.SetFeed("trois", Rss2Document(site.Url("trois"), items));
    Select(3);
    Form().BtRefreshClick();
    // The refresh polls in the background, so the test waits until the new item heads a four-row
    // list before clicking it.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return List().count() == 4 &&
               List().item(0)->data(NotificationItemRole::Key).toString() == QStringLiteral("file:///etc/passwd");
    }));
    Form().AdvSmoothListBoxItemItemClick(0);
    EXPECT_TRUE(opened.isEmpty());
    Select(3);
    EXPECT_FALSE(List().item(0)->data(NotificationItemRole::Unread).toBool());
}

// The start polls give the pop-up the newest item of the first feed that has any, Trois 3, and its
// tag is matched against the rows to find it. Emitting the pop-up's read signal stores that item
// as read but leaves the displayed row's flag unchanged until the list is refilled.
TEST_F(NotificationListTest, PopupReadStoresTheItemOnDisplayAsReadAndTheListFollowsAtItsNextRefresh) {
    Select(3);
    ASSERT_GE(FormNotif->GetCount(), 1);
    const int onDisplay = FormNotif->GetTag();
    int row = -1;
    for (int index = 0; index < List().count(); ++index) {
        if (List().item(index)->data(NotificationItemRole::Tag).toInt() == onDisplay) {
            row = index;
        }
    }
    ASSERT_EQ(row, 0) << "the pop-up shows the newest item of the first feed with items";
    emit FormNotif->OnRead();
    EXPECT_TRUE(List().item(0)->data(NotificationItemRole::Unread).toBool());
    Select(3);
    EXPECT_FALSE(List().item(0)->data(NotificationItemRole::Unread).toBool());
}

TEST_F(NotificationListTest, NoFeedGivesAnEmptyList) {
    // Id 0, −1, and an id with no feed each leave the list empty, even right after Trois filled it
    // with 3 rows.
    for (int feedId : {0, -1, 99}) {
        Select(3);
        Form().RefreshNotifList(feedId);
        EXPECT_EQ(List().count(), 0) << feedId;
    }
}

}  // namespace
