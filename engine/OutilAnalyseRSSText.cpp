// The analyser's work on description texts: the picture address, and the cleaning that
// reduces HTML to one line of plain text. Pure functions of their text.
#include "OutilAnalyseRSS.h"

#include <algorithm>

namespace {

// The cleaning works in place on the UTF-16 units of the text: every step keeps or shortens
// it, takes the text and its length, and returns the new length.
using Unit = char16_t;

constexpr Unit carriageReturn = u'\r';
constexpr Unit lineFeed = u'\n';
constexpr Unit tab = u'\t';
constexpr Unit space = u' ';

constexpr qsizetype cutThreshold = 350;
constexpr qsizetype firstCutPosition = 196;  // counted from 0

// Every piece that a deleting step looks for ("&lt;", "&gt;", "nbsp;") ends with this.
constexpr Unit pieceEnd = u';';

// The kept part of the text, written over the text as it is read: a step that deletes
// pieces reads each character once and compares only the end of what it kept, so its time
// is linear in the text's length however many pieces it deletes. Since a piece can end only
// where a ";" is kept, the text is kept a run at a time, each up to and with the next ";",
// and the end is compared once a run.
class KeptText {
public:
    explicit KeptText(Unit* text) : text(text) {}

    // Keeps the characters from `from` through the next ";" before `end` (through `end`
    // when there is none), and returns where the reading goes on.
    qsizetype KeepRunFrom(qsizetype from, qsizetype end) {
        const qsizetype next = RunEnd(from, end);
        Keep(from, next);
        return next;
    }
    // Keeps the characters from `from` to `end`; nothing moves until a piece was dropped.
    void Keep(qsizetype from, qsizetype end) {
        if (from != length)
            std::copy(text + from, text + end, text + length);
        length += end - from;
    }
    // Compared in place: a call out of line would cost more than the few characters.
    bool EndsWith(QStringView piece) const {
        const qsizetype size = piece.size();
        if (length < size)
            return false;
        const Unit* end = text + length - size;
        for (qsizetype index = size - 1; index >= 0; --index) {
            if (end[index] != piece[index].unicode())
                return false;
        }
        return true;
    }
    void DropLast(qsizetype count) { length -= qMin(count, length); }
    qsizetype Length() const { return length; }

private:
    // Where the run from `from` ends: the first few characters are looked at here, so that
    // text dense in ";" costs no search call a character; the rest by the library's search.
    qsizetype RunEnd(qsizetype from, qsizetype end) const {
        const qsizetype near = qMin(end, from + nearRunLength);
        for (qsizetype index = from; index < near; ++index) {
            if (text[index] == pieceEnd)
                return index + 1;
        }
        const qsizetype found = QStringView(text + near, end - near).indexOf(QChar(pieceEnd));
        return found < 0 ? end : near + found + 1;
    }

    static constexpr qsizetype nearRunLength = 8;
    Unit* text;
    qsizetype length = 0;
};

// Escaped tags "&lt;...&gt;" are deleted from the first "&lt;" as long as it stands before
// the first "&gt;". Everything kept holds neither, so the first of them in the text is the
// first that the kept part comes to end with; a deletion can join a new one across its
// edges, which the kept part then ends with too. The step ends at a first "&gt;" before any
// "&lt;", or at an "&lt;" that no "&gt;" follows: the rest stays as it is.
qsizetype RemoveEscapedTags(Unit* text, qsizetype length) {
    const QStringView open = u"&lt;";
    const QStringView close = u"&gt;";
    KeptText kept(text);
    qsizetype i = 0;
    while (i < length) {
        i = kept.KeepRunFrom(i, length);
        if (kept.EndsWith(close))
            break;
        if (!kept.EndsWith(open))
            continue;
        const qsizetype found = QStringView(text, length).indexOf(close, i);
        if (found < 0)
            break;
        kept.DropLast(open.size());
        i = found + close.size();
    }
    kept.Keep(i, length);
    return kept.Length();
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
// joining the words on either side; at the very start the five characters go alone. The
// first "nbsp;" of the text is the first that the kept part comes to end with, also when a
// deletion joined it across its edges.
qsizetype RemoveNonBreakingSpaces(Unit* text, qsizetype length) {
    const QStringView entity = u"nbsp;";
    KeptText kept(text);
    for (qsizetype i = 0; i < length;) {
        i = kept.KeepRunFrom(i, length);
        if (kept.EndsWith(entity))
            kept.DropLast(entity.size() + 1);
    }
    return kept.Length();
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
    std::copy(text + start, text + length, text);
    return length - start;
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
    length = BlankJoiner(text).Join(length);
    length = RemoveNonBreakingSpaces(text, length);
    length = RemoveLeadingCharacters(text, length);
    length = RemoveTagsAndControls(text, length);
    description.truncate(length);
    CutLongText(description);
}
