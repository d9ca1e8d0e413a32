/*
 * Tests that StrToInt reads decimal text with optional leading blanks and a sign, and hexadecimal
 * text introduced by $, 0x or X, up to both ends of the 32-bit int range. Any other text raises
 * EConvertError, including trailing blanks or a carriage return, doubled signs and values one past
 * either end.
 */
#include "StrToInt.h"
#include "Exception.h"

#include <gtest/gtest.h>

TEST(StrToInt, ReadsDecimalAndHexadecimalNumbers) {
    // -2147483647 - 1 writes the lowest int without the literal 2147483648, which does not fit in
    // int.
    const std::pair<const char*, int> cases[] = {
        {"0", 0},
        {"42", 42},
        {"007", 7},
        {"  12", 12},
        {"-5", -5},
        {"+5", 5},
        {"$1F", 31},
        {"0x1f", 31},
        {"X10", 16},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(StrToInt(text), expected) << text;
}

TEST(StrToInt, RefusesAnythingElse) {
    const char* cases[] = {"",    "   ", "-",          "$",           "0x",        "1 ",  "1\r", "1.0",
                           "12a", "a12", "2147483648", "-2147483649", "$80000000", "--1", " - 1"};
    for (const char* text : cases)
        EXPECT_THROW(StrToInt(text), EConvertError) << "«" << text << "»";
}
