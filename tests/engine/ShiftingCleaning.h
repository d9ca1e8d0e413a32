#pragma once
// The description cleaning as it was before its deleting steps became linear: each deletion
// shifted the rest of the text. Kept unchanged as the reference that the linear cleaning must
// agree with on every text.
#include <QString>

#include <algorithm>

namespace shifting_cleaning {

// The cleaning works in place on the UTF-16 units of the text: every step keeps or shortens
// it, takes the text and its length, and returns the new length.
using Unit = char16_t;

constexpr Unit carriageReturn = u'\r';
constexpr Unit lineFeed = u'\n';
constexpr Unit tab = u'\t';
constexpr Unit space = u' ';

constexpr qsizetype cutThreshold = 350;
constexpr qsizetype firstCutPosition = 196;  // counted from 0

// The first place at or after `from` where needle (ending with ";") stands; the search goes
// from one ";" to the next, which prose seldom holds.
inline qsizetype FindEntity(const Unit* text, qsizetype length, QStringView needle, qsizetype from) {
    const QStringView view(text, length);
    const qsizetype last = needle.size() - 1;
    for (qsizetype end = view.indexOf(needle[last], from + last); end >= 0; end = view.indexOf(needle[last], end + 1)) {
        if (view.sliced(end - last, last) == needle.first(last))
            return end - last;
    }
    return -1;
}

inline qsizetype Erase(Unit* text, qsizetype length, qsizetype from, qsizetype to) {
    std::copy(text + to, text + length, text + from);
    return length - (to - from);
}

// Escaped tags "&lt;...&gt;" are deleted from the first "&lt;" as long as it stands before
// the first "&gt;". A deletion can join an "&lt;" or "&gt;" across its edges, so the next
// search starts three characters before the deleted place; nothing earlier can change.
inline qsizetype RemoveEscapedTags(Unit* text, qsizetype length) {
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = FindEntity(text, length, u"&lt;", from);
        const qsizetype close = open < 0 ? -1 : FindEntity(text, length, u"&gt;", from);
        if (open < 0 || close < 0 || close < open)
            return length;
        length = Erase(text, length, open, close + 4);
        from = qMax<qsizetype>(0, open - 3);
    }
}

// Line breaks, tabs and spaces in one pass, each rule a stage that hands what it keeps to
// the next: a CR LF pair with every CR and LF right after it becomes one CR; then a run of
// LF becomes one space; then a TAB after a TAB goes, and a space after a space or a CR.
// The pass writes over the text it reads, never ahead of it.
class BlankJoiner {
public:
    explicit BlankJoiner(Unit* text) : text(text) {}

    qsizetype Join(qsizetype length) {
        for (qsizetype i = 0; i < length;) {
            if (text[i] == carriageReturn && i + 1 < length && text[i + 1] == lineFeed) {
                i += 2;
                while (i < length && (text[i] == carriageReturn || text[i] == lineFeed))
                    ++i;
                JoinLineFeeds(carriageReturn);
            } else {
                JoinLineFeeds(text[i++]);
            }
        }
        return out;
    }

private:
    void JoinLineFeeds(Unit unit) {
        const bool continuesRun = unit == lineFeed && inLineFeedRun;
        inLineFeedRun = unit == lineFeed;
        if (!continuesRun)
            CollapseBlanks(unit == lineFeed ? space : unit);
    }

    void CollapseBlanks(Unit unit) {
        const bool repeatedTab = unit == tab && previous == tab;
        const bool extraSpace = unit == space && (previous == space || previous == carriageReturn);
        previous = unit;
        if (!repeatedTab && !extraSpace)
            text[out++] = unit;
    }

    Unit* text;
    qsizetype out = 0;
    bool inLineFeedRun = false;
    Unit previous = 0;
};

// "nbsp;" goes together with the character in front of it (normally the "&" of "&nbsp;"),
// joining the words on either side; at the very start the five characters go alone.
inline qsizetype RemoveNonBreakingSpaces(Unit* text, qsizetype length) {
    qsizetype from = 0;
    for (;;) {
        const qsizetype found = FindEntity(text, length, u"nbsp;", from);
        if (found < 0)
            return length;
        const qsizetype start = qMax<qsizetype>(0, found - 1);
        length = Erase(text, length, start, found + 5);
        from = qMax<qsizetype>(0, start - 4);
    }
}

// Letters and digits of any script count, "École" and "À la une" included; a character
// outside the basic plane is read whole from its surrogate pair.
inline bool IsLetterOrDigitAt(const Unit* text, qsizetype length, qsizetype index) {
    char32_t codePoint = text[index];
    if (QChar::isHighSurrogate(codePoint) && index + 1 < length && QChar::isLowSurrogate(text[index + 1]))
        codePoint = QChar::surrogateToUcs4(text[index], text[index + 1]);
    return QChar::isLetter(codePoint) || QChar::isDigit(codePoint);
}

inline qsizetype RemoveLeadingCharacters(Unit* text, qsizetype length) {
    qsizetype start = 0;
    while (start < length && text[start] != u'<' && !IsLetterOrDigitAt(text, length, start))
        ++start;
    return Erase(text, length, 0, start);
}

inline bool IsControl(Unit unit) {
    return unit == tab || unit == lineFeed || unit == carriageReturn;
}

// Each "<" through the next ">" (or the end) is deleted. The last character of the text is
// never taken as the start of a tag, so a final "<" remains. TAB, LF and CR that remain go
// in the same pass.
inline qsizetype RemoveTagsAndControls(Unit* text, qsizetype length) {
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
inline void CutLongText(QString& text) {
    if (text.size() < cutThreshold)
        return;
    const qsizetype found = text.indexOf(QChar(space), firstCutPosition);
    if (found < 0 || found >= text.size() - 1)
        return;
    text.truncate(found + 1);
    text.append(QLatin1String("..."));
}

// The steps of the cleaning in their order, as TAnalyseRSS::CleanDescription ran them.
inline QString Cleaned(QString description) {
    if (description.isEmpty())
        return description;
    Unit* text = reinterpret_cast<Unit*>(description.data());
    qsizetype length = description.size();
    length = RemoveEscapedTags(text, length);
    length = BlankJoiner(text).Join(length);
    length = RemoveNonBreakingSpaces(text, length);
    length = RemoveLeadingCharacters(text, length);
    length = RemoveTagsAndControls(text, length);
    description.truncate(length);
    CutLongText(description);
    return description;
}

}  // namespace shifting_cleaning
