// The "Notifications" page: the feed selector and the list of the selected feed's items.
#include "DateTimeText.h"
#include "TDataModule.h"
#include "TFormMain.h"
#include "TFormNotif.h"
#include "TNotificationItemDelegate.h"
#include "UrlOpener.h"

#include <QComboBox>
#include <QListWidget>

namespace {

// The number of items listed for one feed, passed to the store as the limit of
// GetFeedNotifications.
constexpr int ListedItemCount = 10;

// The row's text is the title after a line break; the description, the date text, the link, the ID
// and the unread flag go in the roles that the notification delegate reads.
QListWidgetItem* NewNotificationItem(const TInfoNotification& record) {
    auto* item = new QListWidgetItem(QLatin1Char('\n') + record.GetTitle());
    item->setData(NotificationItemRole::Notes, record.GetDescription());
    item->setData(NotificationItemRole::Info, DateTimeToStr(record.GetDatePub()));
    item->setData(NotificationItemRole::Key, record.GetURL());
    item->setData(NotificationItemRole::Tag, record.GetID());
    // Any state other than Read, including Displayed, leaves the row marked unread.
    item->setData(NotificationItemRole::Unread, record.GetNew() != ItemState::Read);
    item->setToolTip(QStringLiteral("Double cliquer pour lire la suite"));
    return item;
}

}  // namespace

// The selector's items carry each feed's ID as their data, which is what the refresh reads back.
void TFormMain::FillFeedCombo() {
    ComboxFeed->clear();
    for (const auto& [feedId, name] : DataModuleBDD->GetFeedNames(FeedType::Any)) {
        ComboxFeed->addItem(name, feedId);
    }
    ComboxFeed->setCurrentIndex(0);
    // With no feeds, setCurrentIndex(0) leaves the index at -1 and no list is asked for.
    if (ComboxFeed->currentIndex() >= 0) {
        RefreshNotifList(ComboxFeed->currentData().toInt());
    }
}

void TFormMain::RefreshNotifList(int feedId) {
    AdvSmoothListBoxItem->clear();
    // The list is emptied first, so an ID of zero or less leaves it empty.
    if (feedId <= 0) {
        return;
    }
    for (const auto& record : DataModuleBDD->GetFeedNotifications(feedId, ListedItemCount)) {
        if (record) {
            AdvSmoothListBoxItem->addItem(NewNotificationItem(*record));
        }
    }
}

void TFormMain::ComboxFeedChange() {
    if (ComboxFeed->currentIndex() >= 0) {
        RefreshNotifList(ComboxFeed->currentData().toInt());
    }
}

// The store is updated by the ID kept in the Tag role, and the row's own flag is cleared so it no
// longer shows as unread.
void TFormMain::AdvSmoothListBoxItemItemClick(int index) {
    QListWidgetItem* item = AdvSmoothListBoxItem->item(index);
    if (item == nullptr) {
        return;
    }
    // Only web addresses reach the desktop; a feed may carry anything as a link.
    OpenWebAddress(item->data(NotificationItemRole::Key).toString());
    DataModuleBDD->SetNotificationRead(item->data(NotificationItemRole::Tag).toInt());
    item->setData(NotificationItemRole::Unread, false);
}

void TFormMain::NotifRead() {
    // Without a pop-up (a start-up that stopped early) nothing is on display.
    if (FormNotif)
        DataModuleBDD->SetNotificationRead(FormNotif->GetTag());
}
