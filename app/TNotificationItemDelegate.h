#pragma once

#include <QFont>
#include <QIcon>
#include <QStyledItemDelegate>

// Item data of the notification list (the caption is Qt::DisplayRole, the hint
// Qt::ToolTipRole).
namespace NotificationItemRole {
enum : int {
    Notes = Qt::UserRole + 1,  // the description
    Info,                      // the publication date-time text
    Key,                       // the article's address
    Tag,                       // the stored item's number
    Unread,                    // bool: the star is shown
};
}

// Paints one item of the notification list: the star on the left while unread, the
// caption in bold (its leading line break puts the title on the second line), the notes
// below it and the date-time text in italic at the bottom right.
class TNotificationItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int ItemHeight = 80;
    static constexpr int LeftGraphicWidth = 24;

    // unreadStar: the left graphic of an unread item.
    explicit TNotificationItemDelegate(QIcon unreadStar, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QFont CaptionFont() const { return captionFont; }
    QFont InfoFont() const { return infoFont; }

private:
    QIcon unreadStar;
    QFont captionFont;
    QFont infoFont;
};
