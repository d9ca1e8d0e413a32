/*
 * Checks that DateTimeToStr writes a TDateTime as the locale's short date followed by its long
 * time, writes the date alone when the time is exactly midnight, and adds no zone name.
 */
#include "DateTimeText.h"

#include <gtest/gtest.h>

namespace {

struct DateTimeTextCase {
    const char* name;
    TDateTime value;
    const char* expected;
};

TEST(DateTimeText, ShortDateAndLongTimeOrTheDateAloneAtMidnight) {
    const QLocale french(QLocale::French, QLocale::France);
    // The French locale gives a fixed dd/MM/yyyy pattern and a 24-hour clock. TDateTime() is
    // expected as day zero, 30/12/1899, with no time. -1.5 is expected as two days back plus half
    // a day: 28/12/1899 12:00:00.
    const DateTimeTextCase cases[] = {
        {"afternoon", EncodeDate(2024, 3, 7) + EncodeTime(14, 5, 9, 0), "07/03/2024 14:05:09"},
        {"one second past midnight", EncodeDate(2024, 3, 7) + EncodeTime(0, 0, 1, 0), "07/03/2024 00:00:01"},
        {"midnight", EncodeDate(2024, 3, 7), "07/03/2024"},
        {"last second of the day", EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 59, 0), "31/12/2024 23:59:59"},
        {"no date", TDateTime(), "30/12/1899"},
        {"before the epoch", TDateTime(-1.5), "28/12/1899 12:00:00"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(DateTimeToStr(testCase.value, french), QString::fromUtf8(testCase.expected)) << testCase.name;
    }
}

TEST(DateTimeText, TimeCarriesNoZoneName) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString text = DateTimeToStr(EncodeDate(2024, 3, 7) + EncodeTime(14, 5, 9, 0), english);
    // The date part comes from the locale itself, so only the time part is fixed: a 12-hour clock
    // with AM/PM and nothing after it.
    EXPECT_EQ(text, english.toString(QDate(2024, 3, 7), QLocale::ShortFormat) + QStringLiteral(" 2:05:09 PM"));
}

}  // namespace
