#include "TextElision.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

namespace {

const QChar Ellipsis(0x2026);

// No character that takes room on a line is narrower than a pixel, so a box never shows more
// characters than its lines have pixels.
QString VisibleStart(const QString& text, const std::vector<int>& lineWidths, bool& cut) {
    qsizetype bound = 1;
    for (const int width : lineWidths)
        bound += std::max(width, 0);
    QString start = text.left(bound);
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

// The line that starts at lineStart, filled up to the width and ended with "…".
QString LastLine(const QString& text, qsizetype lineStart, qsizetype lineLength, const QFont& font, int width) {
    QString rest = text.mid(lineStart, lineLength + width);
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

}  // namespace

QStringList ElideToLines(const QString& text, const QFont& font, const std::vector<int>& lineWidths) {
    if (text.isEmpty() || lineWidths.empty())
        return {};
    bool cut = false;
    const QString start = VisibleStart(text, lineWidths, cut);
    QTextLayout layout(start, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);

    QStringList lines;
    qsizetype lastStart = 0;
    qsizetype lastLength = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (std::size_t(lines.size()) == lineWidths.size()) {
            cut = true;
            break;
        }
        line.setLineWidth(lineWidths[lines.size()]);
        lastStart = line.textStart();
        lastLength = line.textLength();
        lines << WithoutTrailingSpace(start.mid(lastStart, lastLength));
    }
    layout.endLayout();
    if (cut && !lines.isEmpty())
        lines.last() = LastLine(start, lastStart, lastLength, font, lineWidths[lines.size() - 1]);
    return lines;
}

QStringList ElideToLines(const QString& text, const QFont& font, int width, int maxLines) {
    if (width <= 0 || maxLines <= 0)
        return {};
    return ElideToLines(text, font, std::vector<int>(std::size_t(maxLines), width));
}
