#include "TFeedItemDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int Margin = 4;
constexpr int ItemHeight = 32;

}  // namespace

TFeedItemDelegate::TFeedItemDelegate(QIcon deleteImage, QObject* parent)
    : QStyledItemDelegate(parent), deleteImage(std::move(deleteImage)) {}

QRect TFeedItemDelegate::ImageRect(const QRect& itemRect) {
    return {itemRect.right() - RightGraphicWidth - Margin + 1, itemRect.top(), RightGraphicWidth, itemRect.height()};
}

QSize TFeedItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {0, qMax(ItemHeight, option.fontMetrics.height() + 2 * Margin)};
}

void TFeedItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const bool withImage = index.data(FeedItemRole::DeleteImage).toBool();
    QRect textArea = option.rect.adjusted(Margin, 0, -Margin, 0);
    if (withImage) {
        const QRect image = ImageRect(option.rect);
        deleteImage.paint(painter, image);
        textArea.setRight(image.left() - Margin);
    }
    painter->save();
    painter->setPen(option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    const QString caption =
        option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, textArea.width());
    painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, caption);
    painter->restore();
}

bool TFeedItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease && index.data(FeedItemRole::DeleteImage).toBool()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && ImageRect(option.rect).contains(mouse->position().toPoint())) {
            // Reported after the view has finished with the click: the handler asks a modal
            // question and may remove the item.
            const int row = index.row();
            QMetaObject::invokeMethod(
                this, [this, row] { emit ItemImageClick(row); }, Qt::QueuedConnection);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
