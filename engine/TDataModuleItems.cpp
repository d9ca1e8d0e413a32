// The store's operations on the item table TableData.
#include "FeedItemReader.h"
#include "SqliteConnection.h"
#include "TDataModule.h"

#include <optional>
#include <string>

namespace {

// A stored text as read: at most as many characters as the store keeps UTF-16 units. A store
// written before texts were capped may hold far longer ones, which are never read whole.
std::string CappedColumn(const char* column) {
    return "substr(" + std::string(column) + ", 1, " + std::to_string(MaxStoredTextLength) + ")";
}

// Newest first. Rows of equal date come in the reverse order of their storing (ID DESC), so
// that an item stored later counts as the newer one.
const std::string selectFeedItems = "SELECT ID, " + CappedColumn("Title") + ", " + CappedColumn("URL") + ", " +
                                    CappedColumn("Description") + ", " + CappedColumn("URLImage") + ", " +
                                    CappedColumn("MD5") +
                                    ", DatePub, New FROM TableData "
                                    "WHERE URLID = ?1 ORDER BY DatePub DESC, ID DESC LIMIT ?2";

enum FeedItemColumn {
    ColumnID,
    ColumnTitle,
    ColumnURL,
    ColumnDescription,
    ColumnURLImage,
    ColumnMD5,
    ColumnDatePub,
    ColumnNew
};

// How many of the newest rows TakeNewNotification looks at.
constexpr int newestRowsLooked = 3;

std::unique_ptr<TInfoNotification> ReadItem(const CachedStatement& query) {
    auto item = std::make_unique<TInfoNotification>();
    item->SetTitle(CappedForStore(query->ColumnText(ColumnTitle)));
    item->SetURL(CappedForStore(query->ColumnText(ColumnURL)));
    item->SetDescription(CappedForStore(query->ColumnText(ColumnDescription)));
    item->SetURLImage(CappedForStore(query->ColumnText(ColumnURLImage)));
    item->SetMD5(CappedForStore(query->ColumnText(ColumnMD5)));
    item->SetDatePub(TDateTime(query->ColumnDouble(ColumnDatePub)));
    item->SetID(query->ColumnInt(ColumnID));
    return item;
}

// The transaction of a guarded write, or the feed's when one is open. A failure to begin it
// (a store that stays busy) is kept and raised by Begun() inside the guarded write, so
// that it is shown as that write's failure and the operation goes on.
class GuardedTransaction {
public:
    explicit GuardedTransaction(TDataModuleBDD& store) {
        try {
            transaction.emplace(store);
        } catch (const Exception& failure) {
            beginFailure = failure.Message;
        }
    }

    TDataModuleBDD::FeedWriteTransaction& Begun() {
        if (!transaction)
            throw Exception(beginFailure);
        return *transaction;
    }

private:
    std::optional<TDataModuleBDD::FeedWriteTransaction> transaction;
    QString beginFailure;
};

}  // namespace

void TDataModuleBDD::FlagItemsToDelete(int feedId) {
    // Rows already flagged are left as they are: a poll of a feed that did not change then
    // writes nothing. "IS NOT 1" does not match the delete-flag index, so the rows are found
    // through the feed's.
    auto query = Connection().Prepare("UPDATE TableData SET ToDelete = 1 WHERE URLID = ?1 AND ToDelete IS NOT 1");
    query->Bind(1, feedId);
    query->Run();
}

void TDataModuleBDD::DeleteFlaggedItems(int feedId) {
    // "+ToDelete" keeps the planner off the delete-flag index, which holds the flagged rows of
    // every feed (those not downloaded stay flagged): the feed's rows are found through its
    // own index, whatever the other feeds hold.
    auto query = Connection().Prepare("DELETE FROM TableData WHERE +ToDelete = 1 AND URLID = ?1");
    query->Bind(1, feedId);
    query->Run();
}

void TDataModuleBDD::SetNotificationRead(int itemId) {
    auto query = Connection().Prepare("UPDATE TableData SET New = ?2 WHERE ID = ?1");
    query->Bind(1, itemId).Bind(2, ItemState::Read);
    query->Run();
}

int TDataModuleBDD::FindItemRow(int feedId, const QString& identity) {
    auto query = Connection().Prepare("SELECT ID FROM TableData WHERE URLID = ?1 AND MD5 = ?2 ORDER BY ID LIMIT 1");
    query->Bind(1, feedId).Bind(2, identity);
    return query->Step() ? query->ColumnInt(0) : -1;
}

void TDataModuleBDD::InsertItem(const TInfoNotification& item, int feedId) {
    auto query = Connection().Prepare(
        "INSERT INTO TableData (Title, URL, Description, URLImage, MD5, URLID, ToDelete, New, DatePub) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?8, ?7)");
    query->Bind(1, item.GetTitle()).Bind(2, item.GetURL()).Bind(3, item.GetDescription());
    query->Bind(4, item.GetURLImage()).Bind(5, item.GetMD5()).Bind(6, feedId);
    query->Bind(7, item.GetDatePub().Value()).Bind(8, ItemState::Unnotified);
    query->Run();
}

void TDataModuleBDD::StoreItem(const TInfoNotification* item, int feedId) {
    // The look-up and the write form one transaction (or join the feed's), so that an item
    // stored at once by two polls of its feed gets one row.
    GuardedTransaction transaction(*this);
    const int itemId = FindItemRow(feedId, item->GetMD5());
    GuardedWrite([&] {
        TDataModuleBDD::FeedWriteTransaction& write = transaction.Begun();
        if (itemId != -1) {
            auto query = Connection().Prepare("UPDATE TableData SET ToDelete = 0 WHERE ID = ?1");
            query->Bind(1, itemId);
            query->Run();
        } else {
            InsertItem(*item, feedId);
        }
        write.Commit();
    });
}

std::unique_ptr<TInfoNotification> TDataModuleBDD::TakeNewNotification(int feedId) {
    // The choice and the hand-out form one transaction, so that two polls of one feed never
    // hand out the same item.
    GuardedTransaction transaction(*this);
    std::unique_ptr<TInfoNotification> notification;
    {
        auto query = Connection().Prepare(selectFeedItems);
        query->Bind(1, feedId).Bind(2, newestRowsLooked);
        while (!notification && query->Step()) {
            if (query->ColumnInt(ColumnNew) == ItemState::Unnotified)
                notification = ReadItem(query);
        }
    }
    if (!notification)
        return nullptr;
    notification->SetDomain(GetFeedDomain(feedId));
    GuardedWrite([&] {
        TDataModuleBDD::FeedWriteTransaction& write = transaction.Begun();
        auto query = Connection().Prepare("UPDATE TableData SET New = ?3 WHERE ID = ?1 AND URLID = ?2");
        query->Bind(1, notification->GetID()).Bind(2, feedId).Bind(3, ItemState::HandedOut);
        query->Run();
        write.Commit();
    });
    return notification;
}

TNotificationList TDataModuleBDD::GetFeedNotifications(int feedId, int maximumCount) {
    TNotificationList notifications;
    if (maximumCount == 0 || maximumCount < -1)
        return notifications;
    auto query = Connection().Prepare(selectFeedItems);
    // LIMIT -1 is no limit.
    query->Bind(1, feedId).Bind(2, maximumCount);
    while (query->Step()) {
        notifications.push_back(ReadItem(query));
        notifications.back()->SetNew(query->ColumnInt(ColumnNew));
    }
    return notifications;
}
