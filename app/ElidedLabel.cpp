#include "ElidedLabel.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "TextElision.h"

ElidedLabel::ElidedLabel(int maxLines, QWidget* parent) : QLabel(parent), maxLines(maxLines) {
    // Feed texts are shown as they are, never read as markup; the lines are broken here.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::SetFullText(const QString& text) {
    fullText = text;
    Elide();
}

void ElidedLabel::Elide() {
    const QRect area = contentsRect();
    const int lines = std::min(maxLines, area.height() / LineHeight(font()));
    setText(ElideToLines(fullText, font(), area.width(), lines).join(QLatin1Char('\n')));
}

// Drawn lines start on whole pixels, so each one takes its spacing rounded up.
int ElidedLabel::LineHeight(const QFont& font) {
    return std::max(1, int(std::ceil(QFontMetricsF(font).lineSpacing())));
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}
