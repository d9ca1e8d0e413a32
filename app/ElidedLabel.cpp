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

std::vector<TextLine> ElidedLabel::LayOut(const QFont& font) const {
    const QRect area = contentsRect();
    std::vector<TextLine> laidOut = LayOutLines(fullText, font, area, maxLines);
    // Vertical alignment of the lines as a block.
    int shift = 0;
    if (alignment() & Qt::AlignVCenter)
        shift = (area.height() - LinesHeight(laidOut)) / 2;
    else if (alignment() & Qt::AlignBottom)
        shift = area.height() - LinesHeight(laidOut);
    for (TextLine& line : laidOut)
        line.rect.translate(0, std::max(0, shift));
    return laidOut;
}

void ElidedLabel::Elide() {
    drawnFont = font();
    lines = LayOut(drawnFont);
    if (shrinksToShowWhole && CutShort(lines)) {
        if (std::optional<Fitting> whole =
                FirstSmallerFitting([this](const Fitting& fitting) { return !CutShort(fitting.lines); }, font())) {
            drawnFont = whole->font;
            lines = std::move(whole->lines);
        }
    }
    // Cut short on fewer lines than wanted: a smaller size of the font makes room for them.
    const std::size_t wanted = std::size_t(std::min(linesShownWhole, maxLines));
    while (lines.size() < wanted && CutShort(lines)) {
        const std::size_t shown = lines.size();
        std::optional<Fitting> more =
            FirstSmallerFitting([shown](const Fitting& fitting) { return fitting.lines.size() > shown; }, drawnFont);
        if (!more)
            break;
        drawnFont = more->font;
        lines = std::move(more->lines);
    }
    QStringList texts;
    for (const TextLine& line : lines)
        texts << line.text;
    setText(texts.join(QLatin1Char('\n')));
}

std::optional<ElidedLabel::Fitting> ElidedLabel::FirstSmallerFitting(const std::function<bool(const Fitting&)>& accepts,
                                                                     const QFont& below) const {
    const int smallest = std::max(1, int(std::ceil(QFontInfo(font()).pixelSize() * MinimumScale)));
    for (int smallerSize = QFontInfo(below).pixelSize() - 1; smallerSize >= smallest; --smallerSize) {
        Fitting fitting{font(), {}};
        fitting.font.setPixelSize(smallerSize);
        fitting.lines = LayOut(fitting.font);
        if (accepts(fitting))
            return fitting;
    }
    return std::nullopt;
}

bool ElidedLabel::CutShort(const std::vector<TextLine>& laidOut) const {
    return laidOut.empty() ? !fullText.isEmpty() : laidOut.back().text.endsWith(QChar(0x2026));
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    // The frame's painting only; the lines are drawn where they were laid out.
    QPainter painter(this);
    drawFrame(&painter);
    painter.setPen(palette().color(foregroundRole()));
    DrawLines(painter, lines, drawnFont, alignment(), DrawnDirection());
}
