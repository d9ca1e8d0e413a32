#pragma once

#include <QDateTime>

// A local date and time as a fractional count of days since 1899-12-30 00:00.
// The integral part counts days, the fraction is the time of day. 0 means "no date".
class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : value(days) {}

    constexpr double Value() const { return value; }
    constexpr bool IsEmpty() const { return value == 0.0; }

    // Local date-time, to the millisecond. An empty value gives an invalid QDateTime.
    QDateTime ToQDateTime() const;
    static TDateTime FromQDateTime(const QDateTime& dateTime);

    friend constexpr bool operator==(TDateTime, TDateTime) = default;
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.value <=> b.value; }
    friend constexpr TDateTime operator+(TDateTime a, TDateTime b) { return TDateTime(a.value + b.value); }

private:
    double value = 0.0;
};

// The current local date and time.
TDateTime Now();

// The date alone (time 00:00). Raises EConvertError when the date does not exist.
TDateTime EncodeDate(int year, int month, int day);

// The time of day alone (a fraction below 1). Raises EConvertError when out of range.
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
