#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

// Item data of the feed list (the caption, the feed's address, is Qt::DisplayRole).
namespace FeedItemRole {
enum : int {
    Tag = Qt::UserRole + 1,  // the feed's number
    DeleteImage,             // bool: the delete symbol is shown on the right
};
}

// Paints one item of the feed list, its address and, on the right, the delete symbol; an
// address too long for the item is cut where the addresses of the list are alike, so that
// each can be told apart (its tooltip reads it whole);
// a click on that symbol is reported by ItemImageClick with the item's row.
class TFeedItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int RightGraphicWidth = 25;

    explicit TFeedItemDelegate(QIcon deleteImage, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where the delete symbol of an item drawn in itemRect sits.
    static QRect ImageRect(const QRect& itemRect);
    // Where the address of the item drawn in itemRect goes, and the address as it is shown
    // there: cut short in a way that keeps in sight what tells it apart from the others.
    static QRect TextRect(const QRect& itemRect, const QModelIndex& index);
    static QString ShownCaption(const QModelIndex& index, const QFont& font, int width);

signals:
    void ItemImageClick(int row);

private:
    QIcon deleteImage;
};
