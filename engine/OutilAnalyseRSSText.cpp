// The analyser's work on description texts: the picture address, and the cleaning that
// reduces HTML to one line of plain text. Pure functions of their text.
#include "OutilAnalyseRSS.h"

#include <algorithm>
#include <string_view>

namespace {

// The cleaning works in place on the UTF-16 units of the text: every step keeps or shortens
// it, takes the text and its length, and returns the new length.
using Unit = char16_t;
using View = std::u16string_view;

constexpr Unit carriageReturn = u'\r';
constexpr Unit lineFeed = u'\n';
constexpr Unit tab = u'\t';
constexpr Unit space = u' ';

constexpr qsizetype cutThreshold = 350;
constexpr qsizetype firstCutPosition = 196;  // counted from 0

qsizetype Erase(Unit* text, qsizetype length, qsizetype from, qsizetype to) {
    std::copy(text + to, text + length, text + from);
    return length - (to - from);
}

// Escaped tags "&lt;...&gt;" are deleted from the first "&lt;" as long as it stands before
// the first "&gt;". A deletion can join an "&lt;" or "&gt;" across its edges, so the next
// search starts three characters before the deleted place; nothing earlier can change.
qsizetype RemoveEscapedTags(Unit* text, qsizetype length) {
    std::size_t from = 0;
    for (;;) {
        const View view(text, static_cast<std::size_t>(length));
        const std::size_t open = view.find(u"&lt;", from);
        const std::size_t close = view.find(u"&gt;", from);
        if (open == View::npos || close == View::npos || close < open)
            return length;
        length = Erase(text, length, static_cast<qsizetype>(open), static_cast<qsizetype>(close) + 4);
        from = open < 3 ? 0 : open - 3;
    }
}

// Every CR LF pair, with the CR and LF that directly follow it, becomes one CR.
qsizetype CollapseCrLfBreaks(Unit* text, qsizetype length) {
    qsizetype out = 0;
    for (qsizetype i = 0; i < length;) {
        if (text[i] == carriageReturn && i + 1 < length && text[i + 1] == lineFeed) {
            text[out++] = carriageReturn;
            i += 2;
            while (i < length && (text[i] == carriageReturn || text[i] == lineFeed))
                ++i;
        } else {
            text[out++] = text[i++];
        }
    }
    return out;
}

// Each run of LF becomes one space.
qsizetype ReplaceLineFeedRuns(Unit* text, qsizetype length) {
    qsizetype out = 0;
    for (qsizetype i = 0; i < length;) {
        if (text[i] != lineFeed) {
            text[out++] = text[i++];
            continue;
        }
        while (i < length && text[i] == lineFeed)
            ++i;
        text[out++] = space;
    }
    return out;
}

// Runs of TAB and runs of spaces each become one, then a space right after a CR goes. One
// pass does the three: only the first of a run survives, so the unit before a surviving
// space is the one before it in the text.
qsizetype CollapseTabsAndSpaces(Unit* text, qsizetype length) {
    qsizetype out = 0;
    Unit previous = 0;  // read before the pass overwrites it
    for (qsizetype i = 0; i < length; ++i) {
        const Unit current = text[i];
        const bool repeatedTab = current == tab && previous == tab;
        const bool extraSpace = current == space && (previous == space || previous == carriageReturn);
        if (!repeatedTab && !extraSpace)
            text[out++] = current;
        previous = current;
    }
    return out;
}

// "nbsp;" goes together with the character in front of it (normally the "&" of "&nbsp;"),
// joining the words on either side; at the very start the five characters go alone.
qsizetype RemoveNonBreakingSpaces(Unit* text, qsizetype length) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t found = View(text, static_cast<std::size_t>(length)).find(u"nbsp;", from);
        if (found == View::npos)
            return length;
        const std::size_t start = found == 0 ? 0 : found - 1;
        length = Erase(text, length, static_cast<qsizetype>(start), static_cast<qsizetype>(found) + 5);
        from = start < 4 ? 0 : start - 4;
    }
}

// Letters and digits of any script count, "École" and "À la une" included; a character
// outside the basic plane is read whole from its surrogate pair.
bool IsLetterOrDigitAt(const Unit* text, qsizetype length, qsizetype index) {
    char32_t codePoint = text[index];
    if (QChar::isHighSurrogate(codePoint) && index + 1 < length && QChar::isLowSurrogate(text[index + 1]))
        codePoint = QChar::surrogateToUcs4(text[index], text[index + 1]);
    return QChar::isLetter(codePoint) || QChar::isDigit(codePoint);
}

qsizetype RemoveLeadingCharacters(Unit* text, qsizetype length) {
    qsizetype start = 0;
    while (start < length && text[start] != u'<' && !IsLetterOrDigitAt(text, length, start))
        ++start;
    return Erase(text, length, 0, start);
}

bool IsControl(Unit unit) {
    return unit == tab || unit == lineFeed || unit == carriageReturn;
}

// Each "<" through the next ">" (or the end) is deleted. The last character of the text is
// never taken as the start of a tag, so a final "<" remains. TAB, LF and CR that remain go
// in the same pass.
qsizetype RemoveTagsAndControls(Unit* text, qsizetype length) {
    qsizetype out = 0;
    qsizetype i = 0;
    while (i < length - 1) {
        if (text[i] != u'<') {
            if (!IsControl(text[i]))
                text[out++] = text[i];
            ++i;
            continue;
        }
        const Unit* close = std::find(text + i + 1, text + length, u'>');
        i = close == text + length ? length : (close - text) + 1;
    }
    if (i < length && !IsControl(text[i]))
        text[out++] = text[i];
    return out;
}

// A long text is cut after its first space from the 197th character on, and "..." marks the cut.
void CutLongText(QString& text) {
    if (text.size() < cutThreshold)
        return;
    const qsizetype found = text.indexOf(QChar(space), firstCutPosition);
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
    if (description.isEmpty())
        return;
    Unit* text = reinterpret_cast<Unit*>(description.data());
    qsizetype length = description.size();
    length = RemoveEscapedTags(text, length);
    length = CollapseCrLfBreaks(text, length);
    length = ReplaceLineFeedRuns(text, length);
    length = CollapseTabsAndSpaces(text, length);
    length = RemoveNonBreakingSpaces(text, length);
    length = RemoveLeadingCharacters(text, length);
    length = RemoveTagsAndControls(text, length);
    description.truncate(length);
    CutLongText(description);
}
