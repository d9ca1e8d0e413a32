/*
 * Parses decimal or hexadecimal text into an int digit by digit in 64-bit arithmetic. Any
 * malformed character or overflow throws EConvertError carrying the whole original text.
 */
#include "StrToInt.h"

#include "Exception.h"

#include <cstdint>
#include <limits>

namespace {

[[noreturn]] void Refuse(std::string_view text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value")
                            .arg(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
}

int DigitValue(char character, int base) {
    int value = -1;
    if (character >= '0' && character <= '9')
        value = character - '0';
    else if (character >= 'a' && character <= 'f')
        value = character - 'a' + 10;
    else if (character >= 'A' && character <= 'F')
        value = character - 'A' + 10;
    // A digit at or above the base counts as invalid, so 'a' in base 10 gives -1.
    return value < base ? value : -1;
}

// Length of the hexadecimal prefix at the start of the digits, 0 when there is none.
std::size_t HexPrefixLength(std::string_view digits) {
    if (!digits.empty() && (digits[0] == '$' || digits[0] == 'x' || digits[0] == 'X'))
        return 1;
    if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        return 2;
    return 0;
}

}  // namespace

int StrToInt(std::string_view text) {
    std::size_t position = text.find_first_not_of(' ');
    if (position == std::string_view::npos)
        Refuse(text);
    bool negative = false;
    // Only one sign is taken, and the prefix is looked for after it: "-$1F" parses to -31.
    if (text[position] == '+' || text[position] == '-')
        negative = text[position++] == '-';
    const std::size_t prefix = HexPrefixLength(text.substr(position));
    const int base = prefix > 0 ? 16 : 10;
    position += prefix;
    // A sign or prefix with no digits after it, such as "-" or "0x", is refused.
    if (position >= text.size())
        Refuse(text);
    // The bound is one larger for negatives, so 2147483648 passes for "-2147483648" but not for
    // "2147483648".
    const std::int64_t limit =
        negative ? -static_cast<std::int64_t>(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
    std::int64_t value = 0;
    for (; position < text.size(); ++position) {
        const int digit = DigitValue(text[position], base);
        if (digit < 0)
            Refuse(text);
        value = value * base + digit;
        if (value > limit)
            Refuse(text);
    }
    return static_cast<int>(negative ? -value : value);
}
