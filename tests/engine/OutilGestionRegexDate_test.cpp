#include "OutilGestionRegexDate.h"
#include "Exception.h"
#include "RandomDateText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

TDateTime At(int year, int month, int day, int hour, int minute, int second) {
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
}

struct DateCase {
    const char* text;
    TDateTime expected;
};

// The recognition done the plain way: every pattern searched in order with MatchRegex, the
// text read by the C library's strptime in the C locale. None: the current time.
std::optional<TDateTime> ReferenceDate(const QString& text) {
    struct Notation {
        const char* pattern;
        const char* format;
    };
    static const Notation notations[] = {
        {R"([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}.[0-9]{3}\+[0-9]{2}:[0-9]{2})", "%Y-%m-%dT%H:%M:%S%z"},
        {R"([a-zA-Z]{3},\s[0-9]{2}\s[a-zA-Z]{3}\s[0-9]{4}\s[0-9]{2}:[0-9]{2}:[0-9]{2}\s\+[0-9]{4})",
         "%a, %d %b %Y %H:%M:%S%z"},
        {R"([0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2})", "%d/%m/%Y %H:%M:%S"},
        {R"([a-zA-Z]{3}\s[0-9]{2}/[0-9]{2}/[0-9]{4}\s-\s[0-9]{2}:[0-9]{2})", "%a %d/%m/%Y - %H:%M"},
    };
    const char* format = notations[1].format;
    for (const Notation& notation : notations) {
        if (MatchRegex(text, QString::fromLatin1(notation.pattern))) {
            format = notation.format;
            break;
        }
    }
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    std::tm fields{};
    strptime_l(text.toUtf8().constData(), format, &fields, cLocale);
    if (fields.tm_mday == 0)
        return std::nullopt;
    return EncodeDate(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday) +
           EncodeTime(fields.tm_hour, fields.tm_min, fields.tm_sec, 0);
}

}  // namespace

TEST(OutilGestionRegexDate, AgreesWithThePlainRecognitionOnRandomTexts) {
    std::mt19937 generator(5012026);
    for (int round = 0; round < 4000; ++round) {
        const QString text = RandomDateText(generator);
        std::optional<TDateTime> expected;
        bool expectedFailure = false;
        try {
            expected = ReferenceDate(text);
        } catch (const EConvertError&) {
            expectedFailure = true;
        }
        if (expectedFailure) {
            EXPECT_THROW(GetDateFromString(text), EConvertError) << text.toStdString();
            continue;
        }
        const TDateTime before = Now();
        const TDateTime read = GetDateFromString(text);
        if (expected) {
            ASSERT_EQ(read, *expected) << text.toStdString();
        } else {
            ASSERT_GE(read, before) << text.toStdString();
            ASSERT_LE(read, Now()) << text.toStdString();
        }
    }
}

TEST(OutilGestionRegexDate, MatchRegexSearchesAnywhereCaseSensitively) {
    EXPECT_TRUE(MatchRegex("le 05/01/2026 10:20:30", "[0-9]{2}/[0-9]{2}/[0-9]{4}"));
    EXPECT_TRUE(MatchRegex("Mon, 05", "[a-zA-Z]{3},\\s[0-9]{2}"));
    EXPECT_TRUE(MatchRegex("a+b", "a\\+b"));
    EXPECT_FALSE(MatchRegex("aab", "a\\+b"));
    EXPECT_FALSE(MatchRegex("ABC", "abc"));
    EXPECT_FALSE(MatchRegex("", "[0-9]"));
    EXPECT_TRUE(MatchRegex("", ""));
    EXPECT_FALSE(MatchRegex("abc", "a[b"));  // does not compile: not found
}

TEST(OutilGestionRegexDate, ReadsTheClockTimeOfEachNotation) {
    InitDatePatterns();
    const std::vector<DateCase> cases = {
        // RSS date: the offset is never applied.
        {"Mon, 05 Jan 2026 10:20:30 +0100", At(2026, 1, 5, 10, 20, 30)},
        {"mon, 05 JAN 2026 23:59:59 +0000", At(2026, 1, 5, 23, 59, 59)},
        // No notation found: read with the RSS format all the same.
        {"Mon, 05 Jan 2026 10:20:30 GMT", At(2026, 1, 5, 10, 20, 30)},
        {"Mon, 05 Jan 2026 10:20:30 -0500", At(2026, 1, 5, 10, 20, 30)},
        {"Mon, 5 Jan 2026 10:20:30 +0100", At(2026, 1, 5, 10, 20, 30)},
        {"Monday, 05 January 2026 10:20:30 +0100", At(2026, 1, 5, 10, 20, 30)},
        // ISO with milliseconds and a positive offset.
        {"2026-01-05T10:20:30.123+01:00", At(2026, 1, 5, 10, 20, 30)},
        // Day-first numeric date and time.
        {"05/01/2026 10:20:30", At(2026, 1, 5, 10, 20, 30)},
        // Weekday, day-first date, a dash between blanks, hour and minute.
        {"Mon 05/01/2026 - 10:20", At(2026, 1, 5, 10, 20, 0)},
        {"Mon 05/01/2026\t-\t10:20", At(2026, 1, 5, 10, 20, 0)},
        // The first notation found decides, wherever later ones stand.
        {"Mon, 05 Jan 2026 10:20:30 +0100 (05/01/2026 10:20:30)", At(2026, 1, 5, 10, 20, 30)},
        {"05/01/2026 10:20:30, Mon 06/01/2026 - 11:22", At(2026, 1, 5, 10, 20, 30)},
        {"Mon 05/01/2026 - 10:20, 2026-01-05T10:20:30", At(2026, 1, 5, 10, 20, 0)},
        // A month that is no English name: the day alone is read.
        {"Mon, 05 Jav 2026 10:20:30 +0100", At(1900, 1, 5, 0, 0, 0)},
    };
    for (const DateCase& c : cases)
        EXPECT_EQ(GetDateFromString(c.text), c.expected) << c.text;
}

TEST(OutilGestionRegexDate, GivesTheCurrentTimeWhenNoDayIsRead) {
    const std::vector<const char*> texts = {
        "",
        "2026-01-05T10:20:30Z",
        "2026-01-05T10:20:30+01:00",
        "lun 05/01/2026 - 10:20",
        "Publié le 05/01/2026 10:20:30",
        "Mon, 5 Jan 2026 10:20:30 +0100 / 06/01/2026 10:20:30",  // the numeric notation is found
        "Posted Mon 05/01/2026 - 10:20",
        "hier",
    };
    for (const char* text : texts) {
        const TDateTime before = Now();
        const TDateTime read = GetDateFromString(QString::fromUtf8(text));
        const TDateTime after = Now();
        EXPECT_GE(read, before) << text;
        EXPECT_LE(read, after) << text;
    }
}

TEST(OutilGestionRegexDate, RaisesOnADateThatDoesNotExist) {
    EXPECT_THROW(GetDateFromString("31/04/2026 10:20:30"), EConvertError);
    EXPECT_THROW(GetDateFromString("Mon, 29 Feb 2025 10:20:30 +0100"), EConvertError);
}

TEST(OutilGestionRegexDate, ReadsEnglishNamesWhateverTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "fr_FR.UTF-8");  // may be missing: the reading must not depend on it anyway
    EXPECT_EQ(GetDateFromString("Wed, 04 Mar 2026 07:08:09 +0100"), At(2026, 3, 4, 7, 8, 9));
    std::setlocale(LC_ALL, saved.c_str());
}

// POSIX extended patterns compare the bounds of a range such as [0-9] by collation keys, made
// when the pattern is compiled and again for each character searched: under a real locale's
// collation (the French one, made by the build) both must be made in one locale, or no digit
// falls between the bounds.
TEST(OutilGestionRegexDate, FindsRangesUnderAFrenchProcessLocale) {
    ASSERT_EQ(setenv("LOCPATH", CORVANELLE_TEST_LOCALE_DIR, 1), 0);
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "fr_FR.UTF-8"), nullptr) << "made by the build in " CORVANELLE_TEST_LOCALE_DIR;
    EXPECT_TRUE(MatchRegex("publié le 14/02/2026 12:34:56", "[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}"));
    EXPECT_TRUE(MatchRegex("Sat, 14 Feb", "[a-zA-Z]{3},\\s[0-9]{2}\\s[a-zA-Z]{3}"));
    EXPECT_EQ(GetDateFromString("14/02/2026 12:34:56"), At(2026, 2, 14, 12, 34, 56));
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(OutilGestionRegexDate, ConcurrentReadingsGiveTheSameResults) {
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (std::size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 300; ++i) {
                if (GetDateFromString("Sat, 14 Feb 2026 12:34:56 +0100") != At(2026, 2, 14, 12, 34, 56) ||
                    GetDateFromString("14/02/2026 12:34:56") != At(2026, 2, 14, 12, 34, 56))
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int count : failures)
        EXPECT_EQ(count, 0);
}
