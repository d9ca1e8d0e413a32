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
    // Cut short on fewer lines than wanted: a smaller size of the font makes room for them.
    const std::size_t wanted = std::size_t(std::min(linesShownWhole, maxLines));
    const int size = QFontInfo(font()).pixelSize();
    const int smallest = std::max(1, int(std::ceil(size * MinimumScale)));
    for (int smallerSize = size - 1; lines.size() < wanted && CutShort() && smallerSize >= smallest; --smallerSize) {
        QFont smaller = font();
        smaller.setPixelSize(smallerSize);
        std::vector<TextLine> smallerLines = LayOut(smaller);
        if (smallerLines.size() > lines.size()) {
            drawnFont = smaller;
            lines = std::move(smallerLines);
        }
    }
    QStringList texts;
    for (const TextLine& line : lines)
        texts << line.text;
    setText(texts.join(QLatin1Char('\n')));
}

bool ElidedLabel::CutShort() const {
    return lines.empty() ? !fullText.isEmpty() : lines.back().text.endsWith(QChar(0x2026));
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
