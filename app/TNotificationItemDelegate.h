#pragma once

#include <QFont>
#include <QIcon>
#include <QRect>
#include <QStyledItemDelegate>

#include "TextElision.h"

#include <vector>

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

// One line of text as it is drawn in an item.
using ItemTextLine = TextLine;

// Where the parts of one item go.
struct NotificationItemLayout {
    QRect star;
    std::vector<ItemTextLine> caption;  // the caption's lines, its leading empty line included
    std::vector<ItemTextLine> notes;
    ItemTextLine info;
};

// Paints one item of the notification list: the star on the left while unread, the
// caption in bold (its leading line break puts the title on the second line, and the title
// takes two lines at most), the notes in what is left, and the date-time text in italic at
// the bottom right, never covered. Text cut short ends with "…". Each line is as high as the
// fonts its characters are drawn in; lines of right-to-left text start at the right.
class TNotificationItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int ItemHeight = 80;
    static constexpr int LeftGraphicWidth = 24;
    // The caption's line break and two lines of title.
    static constexpr int CaptionLines = 3;

    // unreadStar: the left graphic of an unread item.
    explicit TNotificationItemDelegate(QIcon unreadStar, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // No width of its own: the list gives every item its visible width.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The layout of an item drawn in itemRect; the notes are written in notesFont.
    NotificationItemLayout Layout(const QRect& itemRect, const QString& caption, const QString& notes,
                                  const QString& info, const QFont& notesFont) const;
    // The same in fonts of the caller's.
    struct Fonts {
        QFont caption;
        QFont notes;
        QFont info;
    };
    NotificationItemLayout Layout(const QRect& itemRect, const QString& caption, const QString& notes,
                                  const QString& info, const Fonts& fonts) const;

    QFont CaptionFont() const { return captionFont; }
    QFont InfoFont() const { return infoFont; }

private:
    QIcon unreadStar;
    QFont captionFont;
    QFont infoFont;
};
