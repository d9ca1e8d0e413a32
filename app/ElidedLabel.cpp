/*
 * Lays out fullText for the contents rectangle and keeps both the lines and the font that drew
 * them; paintEvent only draws what Elide stored. Elide runs after every setter and resize. It lays
 * the text out in the label's font, may then try smaller pixel sizes until nothing is cut, and
 * then keeps shrinking while fewer lines than wanted show and the text is still cut. The drawn
 * lines, joined by newlines, become text().
 */
#include "ElidedLabel.h"

#include <QFontInfo>
#include <QPainter>
#include <algorithm>
#include <cmath>

ElidedLabel::ElidedLabel(int maxLines, QWidget* parent) : QLabel(parent), maxLines(maxLines) {
    // Feed texts are shown as they are, never read as markup; the lines are broken here.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::SetFullText(const QString& text) {
    fullText = text;
    Elide();
}

void ElidedLabel::SetLinesShownWhole(int lineCount) {
    linesShownWhole = std::max(1, lineCount);
    Elide();
}

void ElidedLabel::SetShrinksToShowWhole(bool shrinks) {
    shrinksToShowWhole = shrinks;
    Elide();
}

LaidOutText ElidedLabel::LayOut(const QFont& font) const {
    const QRect area = contentsRect();
    LaidOutText text = LayOutText(fullText, font, area, maxLines);
    // Vertical alignment of the lines as a block.
    int shift = 0;
    // When the lines are taller than the area, the shift is negative and is clamped to 0 below, so
    // the first line stays at the top.
    if (alignment() & Qt::AlignVCenter)
        shift = (area.height() - LinesHeight(text.lines)) / 2;
    else if (alignment() & Qt::AlignBottom)
        shift = area.height() - LinesHeight(text.lines);
    for (TextLine& line : text.lines)
        line.rect.translate(0, std::max(0, shift));
    return text;
}

void ElidedLabel::Elide() {
    drawnFont = font();
    laidOut = LayOut(drawnFont);
    if (shrinksToShowWhole && laidOut.cut) {
        if (std::optional<Fitting> whole =
                FirstSmallerFitting([](const Fitting& fitting) { return !fitting.laidOut.cut; }, font())) {
            drawnFont = whole->font;
            laidOut = std::move(whole->laidOut);
        }
    }
    // Cut short on fewer lines than wanted: a smaller size of the font makes room for them.
    const std::size_t wanted = std::size_t(std::min(linesShownWhole, maxLines));
    // Each pass must show more lines than the last, so the loop ends; it also stops when no
    // smaller size gives more.
    while (laidOut.lines.size() < wanted && laidOut.cut) {
        const std::size_t shown = laidOut.lines.size();
        std::optional<Fitting> more = FirstSmallerFitting(
            [shown](const Fitting& fitting) { return fitting.laidOut.lines.size() > shown; }, drawnFont);
        if (!more)
            break;
        drawnFont = more->font;
        laidOut = std::move(more->laidOut);
    }
    QStringList texts;
    for (const TextLine& line : laidOut.lines)
        texts << line.text;
    setText(texts.join(QLatin1Char('\n')));
}

std::optional<ElidedLabel::Fitting> ElidedLabel::FirstSmallerFitting(const std::function<bool(const Fitting&)>& accepts,
                                                                     const QFont& below) const {
    // The floor comes from font(), not below, so it is always MinimumScale of the label's font; a
    // 14 px font gives ceil(8.4) = 9, and the floor never goes under 1.
    const int smallest = std::max(1, int(std::ceil(QFontInfo(font()).pixelSize() * MinimumScale)));
    for (int smallerSize = QFontInfo(below).pixelSize() - 1; smallerSize >= smallest; --smallerSize) {
        // Each candidate starts from the label's font, so only the pixel size changes.
        Fitting fitting{font(), {}};
        fitting.font.setPixelSize(smallerSize);
        fitting.laidOut = LayOut(fitting.font);
        if (accepts(fitting))
            return fitting;
    }
    return std::nullopt;
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    // The base class runs first so that contentsRect already has the new size when Elide lays out.
    QLabel::resizeEvent(event);
    Elide();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    // The frame's painting only; the lines are drawn where they were laid out.
    QPainter painter(this);
    // QLabel::paintEvent is not called, so the text is not drawn a second time by QLabel.
    drawFrame(&painter);
    painter.setPen(palette().color(foregroundRole()));
    DrawLines(painter, laidOut.lines, drawnFont, alignment(), DrawnDirection());
}
