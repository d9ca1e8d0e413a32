#pragma once

// Addresses of a list cut down to a width so that each can still be told from the others: the
// part where it differs is kept in sight and the cut falls in what they share.

#include <QFont>
#include <QString>
#include <QStringList>

// Where text differs from all of others: the characters from the end of the longest start to
// the start of the longest end that it shares with any one of them. The whole text when it is
// also among the others; empty (begin == end) when it is the start of another.
struct TextRange {
    qsizetype begin = 0;
    qsizetype end = 0;
};
TextRange DistinctPart(const QString& text, const QStringList& others);
// Text cut down to width pixels in font with "…" where it is cut, keeping whole the part that
// is kept (when it fits) and as much as fits of the text's start and end around it.
QString ElideAround(const QString& text, TextRange kept, const QFont& font, int width);
