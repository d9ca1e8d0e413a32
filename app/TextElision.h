#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

// One line of text as it is drawn, and the rectangle that it takes: the width it was given,
// and the height that its glyphs need in the fonts that draw them. A script that the font
// lacks is drawn in a fallback font, which may need more height than the font itself, and a
// font's marks may reach past the height that the font declares.
struct TextLine {
    QString text;
    QRect rect;
    int baseline = 0;  // from the rectangle's top
};

// The lines of text that fit area from its top, at most maxLines, each as high as its own
// characters need: the text is wrapped at word boundaries (anywhere inside a word longer than
// a line), a line break in the text starts a new line, and when the text goes on past the
// last line, that line is filled as far as it can be and ends with "…". A line that reaches
// down beside reserved (a rectangle at the area's right) ends before it. Only the start of the
// text that the area can show is laid out, so the time taken does not grow with the text's
// length.
std::vector<TextLine> LayOutLines(const QString& text, const QFont& font, const QRect& area, int maxLines,
                                  const QRect& reserved = QRect());
// The lines of LayOutLines, and whether they leave some of the text out: a text of its own
// ending with "…" may be shown whole, so the last line's last character does not tell.
struct LaidOutText {
    std::vector<TextLine> lines;
    bool cut = false;
};
LaidOutText LayOutText(const QString& text, const QFont& font, const QRect& area, int maxLines,
                       const QRect& reserved = QRect());
// The room that one line of text drawn in font needs above and below its baseline.
struct LineExtent {
    qreal above = 0;
    qreal below = 0;
    // In whole pixels: the baseline's distance from the line's top, and the line's height.
    int Baseline() const;
    int Height() const;
};
LineExtent MeasureLine(const QString& line, const QFont& font);
// The height, in whole pixels, of one line of text drawn in font.
int DrawnLineHeight(const QString& line, const QFont& font);
// The height that the lines take together, from the first one's top to the last one's bottom.
int LinesHeight(const std::vector<TextLine>& lines);

// Right to left when the text's first letter of a strong direction is Hebrew, Arabic or of
// another right-to-left script.
Qt::LayoutDirection TextDirection(const QString& text);
// The layout that draws line in its rectangle in the direction, aligned within the rectangle
// (Qt::AlignLeft is the start of the line: the right edge for right-to-left text).
std::unique_ptr<QTextLayout> LineLayout(const TextLine& line, const QFont& font, Qt::Alignment alignment,
                                        Qt::LayoutDirection direction);
void DrawLines(QPainter& painter, const std::vector<TextLine>& lines, const QFont& font, Qt::Alignment alignment,
               Qt::LayoutDirection direction);
