#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

// The lines that show text in a box width pixels wide and maxLines lines high, in font: the
// text is wrapped at word boundaries (anywhere inside a word longer than a line), a line break
// in the text starts a new line, and when the text goes on past the last line, that line is
// filled as far as it can be and ends with "…". Only the start of the text that such a box can
// show is laid out, so the time taken does not grow with the text's length.
QStringList ElideToLines(const QString& text, const QFont& font, int width, int maxLines);
// The same with a width of its own for each line, at most as many lines as widths.
QStringList ElideToLines(const QString& text, const QFont& font, const std::vector<int>& lineWidths);
