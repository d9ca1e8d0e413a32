#include "DateTextReader.h"

#include <cstddef>
#include <initializer_list>

namespace {

const char* const weekdayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const weekdayAbbreviations[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char* const monthAbbreviations[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsSpace(char character) {
    return character == ' ' || (character >= '\t' && character <= '\r');
}

bool IsDigit(char character) {
    return character >= '0' && character <= '9';
}

char ToLower(char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

// Length of name when the text starts with it in any letter case, else 0.
std::size_t MatchName(const char* text, const char* name) {
    std::size_t length = 0;
    for (; name[length]; ++length) {
        if (ToLower(text[length]) != ToLower(name[length]))
            return 0;
    }
    return length;
}

class Reader {
public:
    explicit Reader(const char* text) : at(text) {}

    // After white space, at least one digit and at most `digits`; a digit is taken only while
    // the value could still stay within `high`, as the C library does.
    bool Number(int low, int high, int digits, int& value) {
        while (IsSpace(*at))
            ++at;
        if (!IsDigit(*at))
            return false;
        value = 0;
        do {
            value = value * 10 + (*at++ - '0');
        } while (--digits > 0 && value * 10 <= high && IsDigit(*at));
        return value >= low && value <= high;
    }

    // The longest full or abbreviated name the text starts with; the first one wins a tie.
    bool Name(const char* const full[], const char* const abbreviated[], int count, int& index) {
        std::size_t longest = 0;
        for (int candidate = 0; candidate < count; ++candidate) {
            for (const char* name : {full[candidate], abbreviated[candidate]}) {
                const std::size_t length = MatchName(at, name);
                if (length > longest) {
                    longest = length;
                    index = candidate;
                }
            }
        }
        at += longest;
        return longest > 0;
    }

    bool Literal(char expected) {
        if (*at != expected)
            return false;
        ++at;
        return true;
    }

    void SkipSpaces() {
        while (IsSpace(*at))
            ++at;
    }

private:
    const char* at;
};

// A number read into `field` only when it is within its range.
bool ReadNumber(Reader& reader, int low, int high, int digits, int offset, int& field) {
    int value = 0;
    if (!reader.Number(low, high, digits, value))
        return false;
    field = value + offset;
    return true;
}

bool ReadDirective(Reader& reader, char directive, std::tm& fields) {
    switch (directive) {
        case 'Y':
            return ReadNumber(reader, 0, 9999, 4, -1900, fields.tm_year);
        case 'm':
            return ReadNumber(reader, 1, 12, 2, -1, fields.tm_mon);
        case 'd':
            return ReadNumber(reader, 1, 31, 2, 0, fields.tm_mday);
        case 'H':
            return ReadNumber(reader, 0, 23, 2, 0, fields.tm_hour);
        case 'M':
            return ReadNumber(reader, 0, 59, 2, 0, fields.tm_min);
        case 'S':
            return ReadNumber(reader, 0, 61, 2, 0, fields.tm_sec);
        case 'a':
            return reader.Name(weekdayNames, weekdayAbbreviations, 7, fields.tm_wday);
        case 'b':
            return reader.Name(monthNames, monthAbbreviations, 12, fields.tm_mon);
        case 'z':
            return true;  // the offset changes no field that the caller reads
        default:
            return false;
    }
}

}  // namespace

bool ReadDateText(const char* text, const char* format, std::tm& fields) {
    Reader reader(text);
    while (*format) {
        if (IsSpace(*format)) {
            reader.SkipSpaces();
            ++format;
        } else if (*format != '%') {
            if (!reader.Literal(*format++))
                return false;
        } else {
            if (format[1] == '\0' || !ReadDirective(reader, format[1], fields))
                return false;
            format += 2;
        }
    }
    return true;
}
