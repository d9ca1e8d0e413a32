#pragma once

#include <string_view>

// The platform's text-to-integer conversion: leading spaces are skipped, then an optional
// sign and either decimal digits or a hexadecimal number with its prefix ("$", "x" or "0x",
// any case). Anything else, a character after the number (a trailing space included), an
// empty number or a value outside the signed 32-bit range raises EConvertError.
int StrToInt(std::string_view text);
