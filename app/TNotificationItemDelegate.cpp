/*
 * Lays out and paints one item of the notification list. Layout places the date-time text first at
 * the bottom right and reserves its box, then lays out the caption, then gives the notes whatever
 * height is left below it. paint draws the style's background without text or icon, calls Layout
 * with the view's font as the notes font, then draws the star, the lines and the focus mark.
 * Callers with fonts of their own can call the Fonts overload of Layout directly.
 */
#include "TNotificationItemDelegate.h"

#include "FocusMark.h"
#include "TextElision.h"

#include <QApplication>
#include <QPainter>

namespace {

// Taken off every side of the item's rectangle before anything is placed.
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

// An empty list means nothing took room, so the next line starts at top itself.
int NextLineTop(const std::vector<ItemTextLine>& lines, int top) {
    return lines.empty() ? top : lines.back().rect.bottom() + 1;
}

// The height of the notes' first line, in the fonts that its start is drawn in.
int FirstLineHeight(const QString& text, const QFont& font) {
    // Only the text before the first line break, and within the first 64 characters, is measured,
    // so long notes cost no full layout here.
    constexpr qsizetype LineStart = 64;
    return DrawnLineHeight(text.left(LineStart).section(QLatin1Char('\n'), 0, 0), font);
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
    return Layout(itemRect, caption, notes, info, Fonts{captionFont, notesFont, infoFont});
}

NotificationItemLayout TNotificationItemDelegate::Layout(const QRect& itemRect, const QString& caption,
                                                         const QString& notes, const QString& info,
                                                         const Fonts& fonts) const {
    NotificationItemLayout layout;
    const QRect area = itemRect.adjusted(Margin, Margin, -Margin, -Margin);
    layout.star = QRect(area.topLeft(), QSize(StarSize, StarSize));
    const QRect textArea = area.adjusted(LeftGraphicWidth, 0, 0, 0);

    // The date-time text first, whole, at the bottom right (an italic slant may pass its advance).
    const QFontMetrics infoMetrics(fonts.info);
    // Half an average character is added so an italic slant has room; for example, an advance of
    // 100 with an average of 6 gives 103. The width is capped at the text area and the text is
    // elided beyond it.
    const int infoWidth =
        qMin(textArea.width(), infoMetrics.horizontalAdvance(info) + infoMetrics.averageCharWidth() / 2);
    const QString infoShown = infoMetrics.elidedText(info, Qt::ElideRight, infoWidth);
    const LineExtent infoExtent = MeasureLine(infoShown, fonts.info);
    const int infoHeight = infoExtent.Height();
    layout.info = {infoShown,
                   QRect(textArea.right() - infoWidth + 1, textArea.bottom() - infoHeight + 1, infoWidth, infoHeight),
                   infoExtent.Baseline()};
    // Widened by InfoGap to the left; caption and notes lines that share rows with it end before
    // it. Empty info reserves nothing.
    const QRect reserved = info.isEmpty() ? QRect() : layout.info.rect.adjusted(-InfoGap, 0, 0, 0);

    // The title gives up its second line rather than leave no room for a line of notes.
    const int notesLineHeight = FirstLineHeight(notes, fonts.notes);
    // Tries three caption lines, then two when non-empty notes would have no whole first line
    // below the caption; the loop never goes below two lines.
    for (int captionLines = CaptionLines; captionLines > 0; --captionLines) {
        layout.caption = LayOutLines(caption, fonts.caption, textArea, captionLines, reserved);
        const int notesTop = NextLineTop(layout.caption, textArea.top());
        if (notes.isEmpty() || notesTop + notesLineHeight - 1 <= textArea.bottom() || captionLines <= 2)
            break;
    }
    // Computed again from the caption lines that were finally kept.
    const int notesTop = NextLineTop(layout.caption, textArea.top());
    const QRect notesArea(textArea.left(), notesTop, textArea.width(), textArea.bottom() - notesTop + 1);
    // The line limit is the area's height in pixels, so in practice only the height bounds the
    // notes.
    layout.notes = LayOutLines(notes, fonts.notes, notesArea, notesArea.height(), reserved);
    return layout;
}

void TNotificationItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    // A copy without text or icon, so the style draws only the background and selection.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const QString caption = index.data(Qt::DisplayRole).toString();
    const QString notes = index.data(NotificationItemRole::Notes).toString();
    const NotificationItemLayout layout =
        Layout(option.rect, caption, notes, index.data(NotificationItemRole::Info).toString(), option.font);
    if (index.data(NotificationItemRole::Unread).toBool())
        unreadStar.paint(painter, layout.star);

    painter->save();
    painter->setPen(option.palette.color(QPalette::Text));
    DrawLines(*painter, layout.caption, captionFont, Qt::AlignLeft, TextDirection(caption));
    DrawLines(*painter, layout.notes, option.font, Qt::AlignLeft, TextDirection(notes));
    // The date-time text is always laid out left to right.
    DrawLines(*painter, {layout.info}, infoFont, Qt::AlignLeft, Qt::LeftToRight);
    painter->restore();
    if (option.state & QStyle::State_HasFocus)
        DrawFocusMark(*painter, option.rect);
}
