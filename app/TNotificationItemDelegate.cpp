#include "TNotificationItemDelegate.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int Margin = 4;

QFont TahomaFont(int pixelSize, bool bold, bool italic) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

}  // namespace

TNotificationItemDelegate::TNotificationItemDelegate(QIcon unreadStar, QObject* parent)
    : QStyledItemDelegate(parent),
      unreadStar(std::move(unreadStar)),
      captionFont(TahomaFont(12, true, false)), infoFont(TahomaFont(11, false, true)) {}

QSize TNotificationItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {0, ItemHeight};
}

void TNotificationItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const QRect area = option.rect.adjusted(Margin, Margin, -Margin, -Margin);
    if (index.data(NotificationItemRole::Unread).toBool()) {
        unreadStar.paint(painter, QRect(area.left(), area.top(), 16, 16));
    }
    const QRect textArea = area.adjusted(LeftGraphicWidth, 0, 0, 0);
    const QFontMetrics infoMetrics(infoFont);
    const QRect infoArea(textArea.left(), textArea.bottom() - infoMetrics.height() + 1, textArea.width(),
                         infoMetrics.height());

    painter->save();
    painter->setPen(option.palette.color(QPalette::Text));
    painter->setFont(captionFont);
    QRect captionUsed;
    const QString caption = index.data(Qt::DisplayRole).toString();
    painter->drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, caption, &captionUsed);

    painter->setFont(option.font);
    const QRect notesArea(textArea.left(), captionUsed.bottom() + 1, textArea.width(),
                          qMax(0, infoArea.top() - captionUsed.bottom() - 1));
    const QString notes = QFontMetrics(option.font).elidedText(index.data(NotificationItemRole::Notes).toString(),
                                                                 Qt::ElideRight, notesArea.width() * 2);
    painter->drawText(notesArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, notes);

    painter->setFont(infoFont);
    painter->drawText(infoArea, Qt::AlignRight | Qt::AlignVCenter, index.data(NotificationItemRole::Info).toString());
    painter->restore();
}
