/*
 * Draws each feed-list item as a styled background without text, then the delete symbol when its
 * DeleteImage role is true, the address as one vertically centred line, and the focus mark.
 * ImageRect and TextRect split the item so the text ends before the symbol. editorEvent tests a
 * left release against the same ImageRect and reports the row through a queued ItemImageClick.
 * When the address is too wide, it is elided around the part that differs from the other rows.
 */
#include "TFeedItemDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "AddressElision.h"
#include "FocusMark.h"
#include "TextElision.h"

namespace {

// The gap kept at the item's edges and between the text and the symbol; items are never lower than
// ItemHeight.
constexpr int Margin = 4;
constexpr int ItemHeight = 32;

}  // namespace

TFeedItemDelegate::TFeedItemDelegate(QIcon deleteImage, QObject* parent)
    : QStyledItemDelegate(parent), deleteImage(std::move(deleteImage)) {}

QRect TFeedItemDelegate::ImageRect(const QRect& itemRect) {
    // For an item from x 0 to 299 (right() is 299), the symbol starts at 299 - 25 - 4 + 1 = 271
    // and ends at 295, which leaves a 4-pixel margin to the edge.
    return {itemRect.right() - RightGraphicWidth - Margin + 1, itemRect.top(), RightGraphicWidth, itemRect.height()};
}

QSize TFeedItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // No more of the address than a line can show decides the height of its scripts.
    constexpr qsizetype LineStart = 256;
    const QString start = index.data(Qt::DisplayRole).toString().left(LineStart);
    // A width of 0 leaves the width to the view. The height is at least 32: for example, a
    // 30-pixel line plus two margins gives 38.
    return {0, qMax(ItemHeight, DrawnLineHeight(start, option.font) + 2 * Margin)};
}

void TFeedItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // With the text cleared, the style draws only the background, selection and hover; the caption
    // is drawn below in its own font and direction.
    background.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    if (index.data(FeedItemRole::DeleteImage).toBool())
        deleteImage.paint(painter, ImageRect(option.rect));
    const QRect textArea = TextRect(option.rect, index);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Text));
    // One line, as high as the fonts that draw it, in the middle of the item.
    const QString caption = ShownCaption(index, option.font, textArea.width());
    const LineExtent extent = MeasureLine(caption, option.font);
    QRect lineRect(textArea.left(), 0, textArea.width(), extent.Height());
    // The top of 0 is discarded: moving the centre keeps the line's left edge and width and places
    // it halfway down the text area.
    lineRect.moveCenter(QPoint(lineRect.center().x(), textArea.center().y()));
    DrawLines(*painter, {{caption, lineRect, extent.Baseline()}}, option.font, Qt::AlignLeft, TextDirection(caption));
    painter->restore();
    if (option.state & QStyle::State_HasFocus)
        DrawFocusMark(*painter, option.rect);
}

QRect TFeedItemDelegate::TextRect(const QRect& itemRect, const QModelIndex& index) {
    QRect textArea = itemRect.adjusted(Margin, 0, -Margin, 0);
    if (index.data(FeedItemRole::DeleteImage).toBool())
        textArea.setRight(ImageRect(itemRect).left() - Margin);
    return textArea;
}

QString TFeedItemDelegate::ShownCaption(const QModelIndex& index, const QFont& font, int width) {
    QString caption = index.data(Qt::DisplayRole).toString();
    // An address that fits is shown whole, without reading the other rows.
    if (QFontMetrics(font).horizontalAdvance(caption) <= width)
        return caption;
    QStringList others;
    const QAbstractItemModel* model = index.model();
    // Every other row of the same column and parent is compared, so the cost grows with the list,
    // but only for addresses that do not fit.
    for (int row = 0; row < model->rowCount(index.parent()); ++row)
        if (row != index.row())
            others << model->index(row, index.column(), index.parent()).data(Qt::DisplayRole).toString();
    return ElideAround(caption, DistinctPart(caption, others), font, width);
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
            // Returning true marks the release as handled, so the base delegate never sees it.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
