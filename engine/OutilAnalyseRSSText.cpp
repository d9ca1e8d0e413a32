// The analyser's work on description texts: the picture address, and the cleaning that
// reduces HTML to one line of plain text. Pure functions of their text.
#include "OutilAnalyseRSS.h"

namespace {

const QChar carriageReturn(u'\r');
const QChar lineFeed(u'\n');
const QChar tab(u'\t');
const QChar space(u' ');

constexpr qsizetype cutThreshold = 350;
constexpr qsizetype firstCutPosition = 196;  // counted from 0

// Escaped tags "&lt;...&gt;" are deleted from the first "&lt;" as long as it stands before
// the first "&gt;". A deletion can join an "&lt;" or "&gt;" across its edges, so the next
// search starts three characters before the deleted place; nothing earlier can change.
void RemoveEscapedTags(QString& text) {
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1String("&lt;"), from);
        const qsizetype close = text.indexOf(QLatin1String("&gt;"), from);
        if (open < 0 || close < 0 || close < open)
            return;
        text.remove(open, close + 4 - open);
        from = qMax<qsizetype>(0, open - 3);
    }
}

// Every CR LF pair, with the CR and LF that directly follow it, becomes one CR.
QString CollapseCrLfBreaks(const QString& text) {
    QString result;
    result.reserve(text.size());
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length;) {
        if (text[i] == carriageReturn && i + 1 < length && text[i + 1] == lineFeed) {
            result.append(carriageReturn);
            i += 2;
            while (i < length && (text[i] == carriageReturn || text[i] == lineFeed))
                ++i;
        } else {
            result.append(text[i++]);
        }
    }
    return result;
}

// Each run of `character` at least `minimumRun` long becomes a single `character`.
QString CollapseRuns(const QString& text, QChar character, qsizetype minimumRun) {
    QString result;
    result.reserve(text.size());
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length;) {
        if (text[i] != character) {
            result.append(text[i++]);
            continue;
        }
        qsizetype end = i;
        while (end < length && text[end] == character)
            ++end;
        if (end - i >= minimumRun)
            result.append(character);
        else
            result.append(text.mid(i, end - i));
        i = end;
    }
    return result;
}

QString RemoveSpacesAfterCarriageReturns(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i] == space && i > 0 && text[i - 1] == carriageReturn))
            result.append(text[i]);
    }
    return result;
}

// "nbsp;" goes together with the character in front of it (normally the "&" of "&nbsp;"),
// joining the words on either side; at the very start the five characters go alone.
void RemoveNonBreakingSpaces(QString& text) {
    qsizetype from = 0;
    for (;;) {
        const qsizetype found = text.indexOf(QLatin1String("nbsp;"), from);
        if (found < 0)
            return;
        const qsizetype start = qMax<qsizetype>(0, found - 1);
        text.remove(start, found + 5 - start);
        from = qMax<qsizetype>(0, start - 4);
    }
}

// Letters and digits of any script count, "École" and "À la une" included; a character
// outside the basic plane is read whole from its surrogate pair.
bool IsLetterOrDigitAt(const QString& text, qsizetype index) {
    char32_t codePoint = text[index].unicode();
    if (text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        codePoint = QChar::surrogateToUcs4(text[index], text[index + 1]);
    return QChar::isLetter(codePoint) || QChar::isDigit(codePoint);
}

void RemoveLeadingCharacters(QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text[start] != u'<' && !IsLetterOrDigitAt(text, start))
        ++start;
    text.remove(0, start);
}

// Each "<" through the next ">" (or the end) is deleted. The last character of the text is
// never taken as the start of a tag, so a final "<" remains.
QString RemoveTags(const QString& text) {
    QString result;
    result.reserve(text.size());
    const qsizetype length = text.size();
    qsizetype i = 0;
    while (i < length - 1) {
        if (text[i] != u'<') {
            result.append(text[i++]);
            continue;
        }
        const qsizetype close = text.indexOf(u'>', i + 1);
        i = close < 0 ? length : close + 1;
    }
    if (i < length)
        result.append(text.mid(i));
    return result;
}

QString RemoveControlCharacters(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (QChar character : text) {
        if (character != tab && character != lineFeed && character != carriageReturn)
            result.append(character);
    }
    return result;
}

// A long text is cut after its first space from the 197th character on, and "..." marks the cut.
void CutLongText(QString& text) {
    if (text.size() < cutThreshold)
        return;
    const qsizetype found = text.indexOf(space, firstCutPosition);
    if (found < 0 || found >= text.size() - 1)
        return;
    text.truncate(found + 1);
    text.append(QLatin1String("..."));
}

}  // namespace

QString TAnalyseRSS::ReplaceChar(const QString& text, QChar from, QChar to) {
    QString result = text;
    result.replace(from, to);
    return result;
}

QString TAnalyseRSS::GetImageFromDescription(const QString& description) {
    const qsizetype tag = description.indexOf(QLatin1String("<img "));
    if (tag < 0)
        return {};
    const qsizetype source = description.indexOf(QLatin1String("src="), tag);
    if (source < 0)
        return {};
    // The character after "src=" is taken as the opening quote, whatever it is.
    const qsizetype start = source + 5;
    const qsizetype quote = description.indexOf(u'"', start);
    if (quote < 0)
        return {};
    return description.mid(start, quote - start);
}

// The steps run in a fixed order, each on the result of the one before; their order decides
// where blanks remain.
void TAnalyseRSS::CleanDescription(QString& description) {
    RemoveEscapedTags(description);
    description = CollapseCrLfBreaks(description);
    description = ReplaceChar(CollapseRuns(description, lineFeed, 1), lineFeed, space);
    description = CollapseRuns(description, tab, 2);
    description = CollapseRuns(description, space, 2);
    description = RemoveSpacesAfterCarriageReturns(description);
    RemoveNonBreakingSpaces(description);
    RemoveLeadingCharacters(description);
    description = RemoveTags(description);
    description = RemoveControlCharacters(description);
    CutLongText(description);
}
