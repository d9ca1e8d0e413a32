#include "TextElision.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace {

const QChar Ellipsis(0x2026);

// No character that takes room on a line is narrower than a pixel, so a box never shows more
// characters than its lines have pixels.
QString VisibleStart(const QString& text, qsizetype bound, bool& cut) {
    QString start = text.left(bound + 1);
    if (start.size() < text.size() && start.back().isHighSurrogate())
        start.chop(1);
    cut = start.size() < text.size();
    if (!cut) {
        while (!start.isEmpty() && start.back().isSpace())
            start.chop(1);
    }
    start.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    start.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    start.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return start;
}

QString WithoutTrailingSpace(QString line) {
    while (!line.isEmpty() && (line.back().isSpace() || line.back() == QChar::LineSeparator))
        line.chop(1);
    return line;
}

// The line of at most maxLength characters that starts at lineStart, filled up to the width
// and ended with "…".
QString LastLine(const QString& text, qsizetype lineStart, qsizetype maxLength, const QFont& font, int width) {
    QString rest = text.mid(lineStart, maxLength);
    const qsizetype lineBreak = rest.indexOf(QChar::LineSeparator);
    if (lineBreak >= 0)
        rest.truncate(lineBreak);
    const QFontMetrics metrics(font);
    QString line = metrics.elidedText(rest, Qt::ElideRight, width);
    if (line.endsWith(Ellipsis))
        return WithoutTrailingSpace(line.chopped(1)) + Ellipsis;
    if (line.endsWith(QStringLiteral("...")))
        return line;
    // The whole line fits (it ended at a line break): "…" takes the place of its last letters.
    line = WithoutTrailingSpace(line);
    while (!line.isEmpty() && metrics.horizontalAdvance(line + Ellipsis) > width)
        line.chop(line.size() > 1 && line.back().isLowSurrogate() ? 2 : 1);
    return WithoutTrailingSpace(line) + Ellipsis;
}

// QTextLayout aligns to the left or right edge as told, whatever the text's direction.
QTextOption SingleLine(Qt::Alignment alignment, Qt::LayoutDirection direction) {
    QTextOption option(QStyle::visualAlignment(direction, alignment & Qt::AlignHorizontal_Mask));
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    return option;
}

// Lays text out as one line of the width in layout, from (0, 0).
QTextLine LayOutSingleLine(QTextLayout& layout, qreal width) {
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(width);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return line;
}

// Sets the width of a new line and answers whether the line is shown; it may set the width
// again once it has read the height that the line needs.
using LinePlacer = std::function<bool(QTextLine& line)>;

// One laid-out line: where its characters start in the laid-out text, how many there are, and
// the width it was given.
struct PlacedLine {
    qsizetype start;
    qsizetype length;
    int width;
};

// Lays out the visible start of text line by line while place accepts them, at most maxLines;
// cut tells whether text remains after the last line.
std::vector<PlacedLine> PlaceLines(const QString& start, const QFont& font, std::size_t maxLines,
                                   const LinePlacer& place, bool& cut) {
    QTextLayout layout(start, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    std::vector<PlacedLine> placed;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        if (placed.size() == maxLines || !place(line)) {
            cut = true;
            break;
        }
        placed.push_back({line.textStart(), line.textLength(), int(line.width())});
    }
    layout.endLayout();
    return placed;
}

QStringList LineTexts(const QString& start, const std::vector<PlacedLine>& placed, const QFont& font, bool cut) {
    QStringList lines;
    lines.reserve(qsizetype(placed.size()));
    for (const PlacedLine& line : placed)
        lines << WithoutTrailingSpace(start.mid(line.start, line.length));
    if (cut && !placed.empty()) {
        const PlacedLine& last = placed.back();
        lines.last() = LastLine(start, last.start, last.length + last.width, font, last.width);
    }
    return lines;
}

}  // namespace

std::vector<TextLine> LayOutLines(const QString& text, const QFont& font, const QRect& area, int maxLines,
                                  const QRect& reserved) {
    return LayOutText(text, font, area, maxLines, reserved).lines;
}

LaidOutText LayOutText(const QString& text, const QFont& font, const QRect& area, int maxLines, const QRect& reserved) {
    // A line is at least as high as the font's own ascent and descent (less a faint pixel):
    // fallback fonts only make lines taller.
    const int shortestLine = std::max(1, int(QFontMetricsF(font).height()) - 1);
    const int lineBound = std::min(maxLines, area.height() / shortestLine);
    if (text.isEmpty() || lineBound <= 0 || area.width() <= 0)
        return {{}, !text.isEmpty()};
    bool cut = false;
    const QString start = VisibleStart(text, qsizetype(lineBound) * area.width(), cut);
    std::vector<QRect> rects;
    int top = area.top();
    std::vector<int> baselines;
    const auto place = [&](QTextLine& line) {
        const auto measure = [&] { return MeasureLine(start.mid(line.textStart(), line.textLength()), font); };
        line.setLineWidth(area.width());
        LineExtent extent = measure();
        if (reserved.isValid() && top <= reserved.bottom() && top + extent.Height() > reserved.top()) {
            line.setLineWidth(std::max(0, reserved.left() - area.left()));
            extent = measure();
        }
        if (top + extent.Height() - 1 > area.bottom())
            return false;
        rects.emplace_back(area.left(), top, int(line.width()), extent.Height());
        baselines.push_back(extent.Baseline());
        top += extent.Height();
        return true;
    };
    const std::vector<PlacedLine> placed = PlaceLines(start, font, std::size_t(lineBound), place, cut);
    const QStringList texts = LineTexts(start, placed, font, cut);
    std::vector<TextLine> lines;
    lines.reserve(placed.size());
    for (std::size_t index = 0; index < placed.size(); ++index)
        lines.push_back({texts[qsizetype(index)], rects[index], baselines[index]});
    if (cut && !lines.empty()) {
        // The last line, filled past its own characters, may have taken in a taller script:
        // it then keeps to its own characters.
        TextLine& last = lines.back();
        if (last.rect.top() + DrawnLineHeight(last.text, font) - 1 > area.bottom())
            last.text = LastLine(start, placed.back().start, placed.back().length, font, last.rect.width());
        const LineExtent extent = MeasureLine(last.text, font);
        last.rect.setHeight(std::max(last.rect.height(), extent.Height()));
        last.baseline = std::max(last.baseline, extent.Baseline());
    }
    return {std::move(lines), cut};
}

// Outlines that pass a line's extent by less than half a pixel leave no more than a faint
// edge once drawn on whole pixels.
constexpr qreal Faint = 0.5;

int LineExtent::Baseline() const {
    return std::max(0, int(std::ceil(above - Faint)));
}

int LineExtent::Height() const {
    return std::max(1, Baseline() + int(std::ceil(below - Faint)));
}

LineExtent MeasureLine(const QString& line, const QFont& font) {
    QTextLayout layout(line, font);
    layout.setCacheEnabled(false);
    layout.setTextOption(SingleLine(Qt::AlignLeft, TextDirection(line)));
    const QTextLine textLine = LayOutSingleLine(layout, std::numeric_limits<int>::max() / qreal(4));
    LineExtent extent{textLine.ascent(), textLine.height() - textLine.ascent()};
    for (const QGlyphRun& run : textLine.glyphRuns()) {
        const QRawFont rawFont = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype index = 0; index < glyphs.size(); ++index) {
            // The outline's rectangle, from the line's top.
            const QRectF ink = rawFont.boundingRect(glyphs[index]).translated(positions[index]);
            if (ink.isEmpty())
                continue;
            extent.above = std::max(extent.above, textLine.ascent() - ink.top());
            extent.below = std::max(extent.below, ink.bottom() - textLine.ascent());
        }
    }
    return extent;
}

int DrawnLineHeight(const QString& line, const QFont& font) {
    return MeasureLine(line, font).Height();
}

int LinesHeight(const std::vector<TextLine>& lines) {
    return lines.empty() ? 0 : lines.back().rect.bottom() - lines.front().rect.top() + 1;
}

Qt::LayoutDirection TextDirection(const QString& text) {
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

std::unique_ptr<QTextLayout> LineLayout(const TextLine& line, const QFont& font, Qt::Alignment alignment,
                                        Qt::LayoutDirection direction) {
    auto layout = std::make_unique<QTextLayout>(line.text, font);
    layout->setTextOption(SingleLine(alignment, direction));
    const QTextLine textLine = LayOutSingleLine(*layout, line.rect.width());
    // The baseline where the line's extent put it, below the marks that reach above the font.
    layout->setPosition(QPointF(line.rect.left(), line.rect.top() + line.baseline - textLine.ascent()));
    return layout;
}

void DrawLines(QPainter& painter, const std::vector<TextLine>& lines, const QFont& font, Qt::Alignment alignment,
               Qt::LayoutDirection direction) {
    for (const TextLine& line : lines)
        LineLayout(line, font, alignment, direction)->draw(&painter, QPointF(0, 0));
}
