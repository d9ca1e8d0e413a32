#include "TNotificationItemDelegate.h"

#include "TextElision.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int Margin = 4;
constexpr int StarSize = 16;
// Between the notes and the date-time text on the bottom line.
constexpr int InfoGap = 6;

QFont TahomaFont(int pixelSize, bool bold, bool italic) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Lays text out in lines of area's width from its top, as many as fit and at most maxLines;
// a line that reaches down beside reserved ends before it. When text remains after the last
// line, that line ends with "…". Line breaks in the text start new lines.
std::vector<ItemTextLine> LayOutLines(const QString& text, const QFont& font, const QRect& area, int maxLines,
                                      const QRect& reserved) {
    const QFontMetrics metrics(font);
    std::vector<QRect> rects;
    for (int top = area.top(); int(rects.size()) < maxLines && top + metrics.height() - 1 <= area.bottom();
         top += metrics.lineSpacing()) {
        const bool besideReserved =
            reserved.isValid() && top <= reserved.bottom() && top + metrics.height() > reserved.top();
        const int width = qMax(0, besideReserved ? reserved.left() - area.left() : area.width());
        rects.emplace_back(area.left(), top, width, metrics.height());
    }
    std::vector<int> widths;
    widths.reserve(rects.size());
    for (const QRect& rect : rects)
        widths.push_back(rect.width());
    const QStringList texts = ElideToLines(text, font, widths);
    std::vector<ItemTextLine> lines;
    lines.reserve(std::size_t(texts.size()));
    for (qsizetype index = 0; index < texts.size(); ++index)
        lines.push_back({texts[index], rects[std::size_t(index)]});
    return lines;
}

int NextLineTop(const std::vector<ItemTextLine>& lines, const QFont& font, int top) {
    return lines.empty() ? top : lines.back().rect.top() + QFontMetrics(font).lineSpacing();
}

}  // namespace

TNotificationItemDelegate::TNotificationItemDelegate(QIcon unreadStar, QObject* parent)
    : QStyledItemDelegate(parent),
      unreadStar(std::move(unreadStar)),
      captionFont(TahomaFont(12, true, false)),
      infoFont(TahomaFont(11, false, true)) {}

QSize TNotificationItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {0, ItemHeight};
}

NotificationItemLayout TNotificationItemDelegate::Layout(const QRect& itemRect, const QString& caption,
                                                         const QString& notes, const QString& info,
                                                         const QFont& notesFont) const {
    NotificationItemLayout layout;
    const QRect area = itemRect.adjusted(Margin, Margin, -Margin, -Margin);
    layout.star = QRect(area.topLeft(), QSize(StarSize, StarSize));
    const QRect textArea = area.adjusted(LeftGraphicWidth, 0, 0, 0);

    // The date-time text first, whole, at the bottom right (an italic slant may pass its advance).
    const QFontMetrics infoMetrics(infoFont);
    const int infoWidth =
        qMin(textArea.width(), infoMetrics.horizontalAdvance(info) + infoMetrics.averageCharWidth() / 2);
    layout.info = {infoMetrics.elidedText(info, Qt::ElideRight, infoWidth),
                   QRect(textArea.right() - infoWidth + 1, textArea.bottom() - infoMetrics.height() + 1, infoWidth,
                         infoMetrics.height())};
    const QRect reserved = info.isEmpty() ? QRect() : layout.info.rect.adjusted(-InfoGap, 0, 0, 0);

    // The title gives up its second line rather than leave no room for a line of notes.
    const int notesLineHeight = QFontMetrics(notesFont).height();
    for (int captionLines = CaptionLines; captionLines > 0; --captionLines) {
        layout.caption = LayOutLines(caption, captionFont, textArea, captionLines, reserved);
        const int notesTop = NextLineTop(layout.caption, captionFont, textArea.top());
        if (notes.isEmpty() || notesTop + notesLineHeight - 1 <= textArea.bottom() || captionLines <= 2)
            break;
    }
    const int notesTop = NextLineTop(layout.caption, captionFont, textArea.top());
    const QRect notesArea(textArea.left(), notesTop, textArea.width(), textArea.bottom() - notesTop + 1);
    layout.notes = LayOutLines(notes, notesFont, notesArea, notesArea.height(), reserved);
    return layout;
}

void TNotificationItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const NotificationItemLayout layout =
        Layout(option.rect, index.data(Qt::DisplayRole).toString(), index.data(NotificationItemRole::Notes).toString(),
               index.data(NotificationItemRole::Info).toString(), option.font);
    if (index.data(NotificationItemRole::Unread).toBool())
        unreadStar.paint(painter, layout.star);

    painter->save();
    painter->setPen(option.palette.color(QPalette::Text));
    auto drawLines = [painter](const std::vector<ItemTextLine>& lines, const QFont& font) {
        painter->setFont(font);
        for (const ItemTextLine& line : lines)
            painter->drawText(line.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line.text);
    };
    drawLines(layout.caption, captionFont);
    drawLines(layout.notes, option.font);
    drawLines({layout.info}, infoFont);
    painter->restore();
}
