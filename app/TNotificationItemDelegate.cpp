#include "TNotificationItemDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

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
    if (text.isEmpty())
        return {};
    const QFontMetrics metrics(font);
    auto widthAt = [&](int top) {
        const bool besideReserved =
            reserved.isValid() && top <= reserved.bottom() && top + metrics.height() > reserved.top();
        return besideReserved ? reserved.left() - area.left() : area.width();
    };
    // No glyph is narrower than a pixel: what lies beyond cannot be seen, however long the text.
    const qsizetype visible = qsizetype(maxLines) * (area.width() + 1);
    QString shown = text.left(visible);
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    std::vector<ItemTextLine> lines;
    std::vector<int> starts;
    layout.beginLayout();
    for (int top = area.top(); int(lines.size()) < maxLines && top + metrics.height() - 1 <= area.bottom();
         top += metrics.lineSpacing()) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        const int width = qMax(0, widthAt(top));
        line.setLineWidth(width);
        starts.push_back(line.textStart());
        lines.push_back(
            {shown.mid(line.textStart(), line.textLength()), QRect(area.left(), top, width, metrics.height())});
    }
    const bool more = layout.createLine().isValid() || shown.size() < text.size();
    layout.endLayout();
    for (ItemTextLine& line : lines) {
        line.text.remove(QChar::LineSeparator);
        while (line.text.endsWith(QLatin1Char(' ')))
            line.text.chop(1);
    }
    if (more && !lines.empty()) {
        QString rest = shown.mid(starts.back()).replace(QChar::LineSeparator, QLatin1Char(' ')).trimmed();
        if (shown.size() < text.size())
            rest += QChar(0x2026);
        lines.back().text = metrics.elidedText(rest, Qt::ElideRight, lines.back().rect.width());
    }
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
