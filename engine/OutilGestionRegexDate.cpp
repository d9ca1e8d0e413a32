#include "OutilGestionRegexDate.h"

#include "DateTextReader.h"

#include <boost/cregex.hpp>

#include <clocale>
#include <ctime>
#include <string>

#include <locale.h>

namespace {

// A notation of a date text and the strptime format that reads it, tried in this order.
// A text shorter than the shortest match, or without one of the literal characters that
// every match holds, cannot hold the notation: the search is skipped then, and the result
// is the same.
struct DateNotation {
    const wchar_t* pattern;
    const char* format;
    qsizetype shortestMatch;
    const char16_t* literals;
};

// The fourth format writes " - " where the text has a dash between blanks: a blank of a
// strptime format takes any white space, so hour and minute after the dash are read.
constexpr DateNotation dateNotations[] = {
    {LR"([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}.[0-9]{3}\+[0-9]{2}:[0-9]{2})", "%Y-%m-%dT%H:%M:%S%z", 29,
     u"-T:+"},
    {LR"([a-zA-Z]{3},\s[0-9]{2}\s[a-zA-Z]{3}\s[0-9]{4}\s[0-9]{2}:[0-9]{2}:[0-9]{2}\s\+[0-9]{4})",
     "%a, %d %b %Y %H:%M:%S%z", 31, u",:+"},
    {LR"([0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2})", "%d/%m/%Y %H:%M:%S", 19, u"/ :"},
    {LR"([a-zA-Z]{3}\s[0-9]{2}/[0-9]{2}/[0-9]{4}\s-\s[0-9]{2}:[0-9]{2})", "%a %d/%m/%Y - %H:%M", 22, u"/-:"},
};
constexpr std::size_t notationCount = std::size(dateNotations);
// The RSS notation reads a text in which no notation is found.
constexpr std::size_t fallbackNotation = 1;

constexpr int patternFlags = boost::REG_EXTENDED | boost::REG_NOSUB;

// The patterns are compiled and searched in the POSIX locale on the calling thread, whatever
// the process's (the application takes the user's at start): the classes of the patterns, such
// as the white space of "\s", then hold the same characters under every LANG, and a feed's
// dates do not depend on it. Both steps need it: a POSIX extended pattern compares the bounds
// of a range ([0-9]) by collation keys, made at compilation for the bounds and at the search
// for each character, and keys of two locales do not compare.
class PosixLocaleScope {
public:
    PosixLocaleScope() : previous(uselocale(PosixLocale())) {}
    ~PosixLocaleScope() { uselocale(previous); }
    PosixLocaleScope(const PosixLocaleScope&) = delete;
    PosixLocaleScope& operator=(const PosixLocaleScope&) = delete;

private:
    static locale_t PosixLocale() {
        static const locale_t posix = newlocale(LC_ALL_MASK, "POSIX", locale_t{});
        return posix;
    }
    locale_t previous;
};

// One compiled pattern, freed with its owner. Searching does not change it, so one object
// serves several threads at once.
class CompiledPattern {
public:
    explicit CompiledPattern(const wchar_t* pattern) {
        const PosixLocaleScope posix;
        compiled = boost::regcompW(&expression, pattern, patternFlags) == 0;
    }
    ~CompiledPattern() {
        if (compiled)
            boost::regfreeW(&expression);
    }
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;

    bool IsFoundIn(const std::wstring& text) const {
        const PosixLocaleScope posix;
        return compiled && boost::regexecW(&expression, text.c_str(), 0, nullptr, 0) == 0;
    }

private:
    boost::regex_tW expression{};
    bool compiled = false;
};

struct DatePatterns {
    CompiledPattern patterns[notationCount] = {
        CompiledPattern(dateNotations[0].pattern),
        CompiledPattern(dateNotations[1].pattern),
        CompiledPattern(dateNotations[2].pattern),
        CompiledPattern(dateNotations[3].pattern),
    };
};
static_assert(notationCount == 4);

const DatePatterns& SharedDatePatterns() {
    static const DatePatterns patterns;
    return patterns;
}

bool MayHold(const QString& text, const DateNotation& notation) {
    if (text.size() < notation.shortestMatch)
        return false;
    for (const char16_t* literal = notation.literals; *literal; ++literal) {
        if (!text.contains(QChar(*literal)))
            return false;
    }
    return true;
}

bool LaterMayHold(const QString& text, std::size_t index) {
    for (std::size_t later = index + 1; later < notationCount; ++later) {
        if (MayHold(text, dateNotations[later]))
            return true;
    }
    return false;
}

// The first notation found selects its format; none found selects the RSS format. So when
// no later notation can be found, the RSS notation gives the RSS format found or not, and
// its search is skipped.
std::size_t SelectNotation(const QString& text) {
    const DatePatterns& shared = SharedDatePatterns();
    std::wstring wide;
    for (std::size_t index = 0; index < notationCount; ++index) {
        if (!MayHold(text, dateNotations[index]))
            continue;
        if (index == fallbackNotation && !LaterMayHold(text, index))
            return fallbackNotation;
        if (wide.empty())
            wide = text.toStdWString();
        if (shared.patterns[index].IsFoundIn(wide))
            return index;
    }
    return fallbackNotation;
}

}  // namespace

void InitDatePatterns() {
    SharedDatePatterns();
}

bool MatchRegex(const QString& text, const QString& pattern) {
    const CompiledPattern compiled(pattern.toStdWString().c_str());
    return compiled.IsFoundIn(text.toStdWString());
}

TDateTime GetDateFromString(const QString& text) {
    const char* format = dateNotations[SelectNotation(text)].format;
    const QByteArray bytes = text.toUtf8();
    std::tm fields{};
    // The reading stops at the first character that does not fit; what was read stays.
    ReadDateText(bytes.constData(), format, fields);
    if (fields.tm_mday == 0)
        return Now();
    const TDateTime date = EncodeDate(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
    const TDateTime time =
        EncodeTime(static_cast<unsigned short>(fields.tm_hour), static_cast<unsigned short>(fields.tm_min),
                   static_cast<unsigned short>(fields.tm_sec), 0);
    return date + time;
}
