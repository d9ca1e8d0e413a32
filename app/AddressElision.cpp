#include "AddressElision.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

const QChar Ellipsis(0x2026);

qsizetype CommonStart(const QString& first, const QString& second) {
    const qsizetype limit = std::min(first.size(), second.size());
    qsizetype length = 0;
    while (length < limit && first[length] == second[length])
        ++length;
    return length;
}

qsizetype CommonEnd(const QString& first, const QString& second) {
    const qsizetype limit = std::min(first.size(), second.size());
    qsizetype length = 0;
    while (length < limit && first[first.size() - 1 - length] == second[second.size() - 1 - length])
        ++length;
    return length;
}

// The range widened to whole characters as they are drawn: one outside the basic plane takes
// two UTF-16 units, and marks belong with the letter they sit on. Half of one is drawn as a
// broken glyph.
TextRange WholeCharacters(const QString& text, TextRange range) {
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(range.begin);
    if (!characters.isAtBoundary())
        range.begin = characters.toPreviousBoundary();
    characters.setPosition(range.end);
    if (!characters.isAtBoundary())
        range.end = characters.toNextBoundary();
    return range;
}

// Side cut in the middle down to at most width pixels; "" when not even "…" fits.
QString ElideSide(const QString& side, const QFontMetrics& metrics, int width) {
    return metrics.horizontalAdvance(side) <= width ? side : metrics.elidedText(side, Qt::ElideMiddle, width);
}

}  // namespace

TextRange DistinctPart(const QString& text, const QStringList& others) {
    qsizetype sharedStart = 0;
    qsizetype sharedEnd = 0;
    for (const QString& other : others) {
        sharedStart = std::max(sharedStart, CommonStart(text, other));
        sharedEnd = std::max(sharedEnd, CommonEnd(text, other));
    }
    // Past the shared start, the text differs from the one it shares it with; before the
    // shared end, from the one it shares that with. The part between tells it from both.
    const qsizetype endOfDifference = text.size() - sharedEnd;
    const qsizetype begin = std::min(sharedStart, endOfDifference);
    const qsizetype end = std::max(sharedStart, endOfDifference);
    if (begin == end)
        return begin < text.size() ? WholeCharacters(text, {begin, begin + 1}) : TextRange{};
    return WholeCharacters(text, {begin, end});
}

QString ElideAround(const QString& text, TextRange kept, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    if (kept.begin >= kept.end)
        return metrics.elidedText(text, Qt::ElideMiddle, width);
    const QString middle = text.mid(kept.begin, kept.end - kept.begin);
    const int ellipsisWidth = metrics.horizontalAdvance(Ellipsis);
    const int middleWidth = metrics.horizontalAdvance(middle);
    if (middleWidth + 2 * ellipsisWidth > width) {
        // Not even the part kept fits: it is read from its start.
        const QString from = text.mid(kept.begin);
        return kept.begin == 0 ? metrics.elidedText(from, Qt::ElideRight, width)
                               : Ellipsis + metrics.elidedText(from, Qt::ElideRight, width - ellipsisWidth);
    }
    const QString before = text.left(kept.begin);
    const QString after = text.mid(kept.end);
    const int beforeWidth = metrics.horizontalAdvance(before);
    const int afterWidth = metrics.horizontalAdvance(after);
    // The room left goes half to each side; a side that needs less gives the rest to the other.
    for (int room = width - middleWidth; room >= 2 * ellipsisWidth; room -= 2) {
        int beforeRoom = room / 2;
        int afterRoom = room - beforeRoom;
        if (beforeWidth < beforeRoom) {
            afterRoom += beforeRoom - beforeWidth;
            beforeRoom = beforeWidth;
        } else if (afterWidth < afterRoom) {
            beforeRoom += afterRoom - afterWidth;
            afterRoom = afterWidth;
        }
        QString shown = ElideSide(before, metrics, beforeRoom) + middle + ElideSide(after, metrics, afterRoom);
        // Letters that meet across a cut may take a little more room than apart.
        if (metrics.horizontalAdvance(shown) <= width)
            return shown;
    }
    return metrics.elidedText(text, Qt::ElideMiddle, width);
}
