#include "DateTextReader.h"
#include "RandomDateText.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <clocale>
#include <vector>

namespace {

const std::vector<const char*> formats = {"%Y-%m-%dT%H:%M:%S%z", "%a, %d %b %Y %H:%M:%S%z", "%d/%m/%Y %H:%M:%S",
                                          "%a %d/%m/%Y - %H:%M"};

// The weekday is left out: the C library works it out from the date once a whole format is
// read, and no caller uses it.
struct Fields {
    int mday, mon, year, hour, min, sec;
    bool operator==(const Fields&) const = default;
};

Fields Of(const std::tm& fields) {
    return {fields.tm_mday, fields.tm_mon, fields.tm_year, fields.tm_hour, fields.tm_min, fields.tm_sec};
}

// The C library also takes a weekday abbreviation directly followed by a later weekday
// ("SunMon9" reads as Monday, then 9); such texts are left out of the comparison.
bool HasChainedWeekdays(const QByteArray& text) {
    static const QRegularExpression chained("(sun|mon|tue|wed|thu|fri|sat)(sun|mon|tue|wed|thu|fri|sat)",
                                            QRegularExpression::CaseInsensitiveOption);
    return chained.match(QString::fromUtf8(text)).hasMatch();
}

}  // namespace

// The C library's strptime in the C locale is the reference for every field the reading sets,
// also where it stops part-way.
TEST(DateTextReader, ReadsTheFieldsThatStrptimeReadsInTheCLocale) {
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    ASSERT_NE(cLocale, static_cast<locale_t>(nullptr));
    std::mt19937 generator(14122026);
    for (int round = 0; round < 20000; ++round) {
        const QByteArray text = RandomDateText(generator).toUtf8();
        if (HasChainedWeekdays(text))
            continue;
        for (const char* format : formats) {
            std::tm expected{};
            strptime_l(text.constData(), format, &expected, cLocale);
            std::tm read{};
            ReadDateText(text.constData(), format, read);
            ASSERT_EQ(Of(read), Of(expected)) << format << " on «" << text.constData() << "»";
        }
    }
    freelocale(cLocale);
}

TEST(DateTextReader, ReadsEachNotation) {
    std::tm fields{};
    EXPECT_TRUE(ReadDateText("Wed, 04 Mar 2026 07:08:09 +0100", "%a, %d %b %Y %H:%M:%S%z", fields));
    EXPECT_EQ(Of(fields), (Fields{4, 2, 126, 7, 8, 9}));
    fields = {};
    EXPECT_TRUE(ReadDateText("sat 07/02/2026\t-  08:09", "%a %d/%m/%Y - %H:%M", fields));
    EXPECT_EQ(Of(fields), (Fields{7, 1, 126, 8, 9, 0}));
    fields = {};
    EXPECT_FALSE(ReadDateText("Mon, 05 Jav 2026 10:20:30 +0100", "%a, %d %b %Y %H:%M:%S%z", fields));
    EXPECT_EQ(Of(fields), (Fields{5, 0, 0, 0, 0, 0}));
}
