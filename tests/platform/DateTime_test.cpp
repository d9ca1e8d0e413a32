/*
 * Checks the TDateTime encoding: whole days counted from 30 December 1899, plus the time of day as
 * a fraction. It also covers the EConvertError raised for impossible dates and times, conversion
 * to and from QDateTime including the empty value, and Now.
 */
#include "DateTime.h"
#include "Exception.h"

#include <gtest/gtest.h>

TEST(DateTime, EncodesDaysSinceTheEpochAndTimeAsFraction) {
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30).Value(), 0.0);
    // 31 December 1899 is day 1, so 1 January 1900 is day 2.
    EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1).Value(), 2.0);
    EXPECT_DOUBLE_EQ(EncodeDate(2000, 1, 1).Value(), 36526.0);
    // Noon is half a day and six in the morning a quarter.
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0).Value(), 0.5);
    EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0).Value(), 0.25);
}

TEST(DateTime, RejectsImpossibleDatesAndTimes) {
    // 2023 is not a leap year, so 29 February fails while 2024 passes. Each time field fails one
    // past its top: 24 h, 60 min, 60 s, 1000 ms.
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 4, 31), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 60, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
}

TEST(DateTime, RoundTripsThroughQDateTime) {
    // Adding a date and a time gives one value, and its 250 ms must come back exactly after the
    // trip through QDateTime.
    const TDateTime value = EncodeDate(2024, 3, 15) + EncodeTime(18, 45, 30, 250);
    const QDateTime converted = value.ToQDateTime();
    EXPECT_EQ(converted.date(), QDate(2024, 3, 15));
    EXPECT_EQ(converted.time(), QTime(18, 45, 30, 250));
    EXPECT_DOUBLE_EQ(TDateTime::FromQDateTime(converted).Value(), value.Value());
    // A default TDateTime is empty and turns into an invalid QDateTime; an invalid QDateTime turns
    // back into an empty value.
    EXPECT_FALSE(TDateTime().ToQDateTime().isValid());
    EXPECT_TRUE(TDateTime::FromQDateTime(QDateTime()).IsEmpty());
}

TEST(DateTime, NowIsTheCurrentLocalTime) {
    const QDateTime before = QDateTime::currentDateTime();
    const TDateTime now = Now();
    const QDateTime after = QDateTime::currentDateTime();
    // One millisecond of slack on each side allows for rounding of the fractional day.
    EXPECT_GE(now.ToQDateTime(), before.addMSecs(-1));
    EXPECT_LE(now.ToQDateTime(), after.addMSecs(1));
}
