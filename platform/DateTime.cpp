#include "DateTime.h"

#include "Exception.h"

#include <cmath>

namespace {

const QDate epoch(1899, 12, 30);
constexpr double millisecondsPerDay = 86400000.0;

}  // namespace

QDateTime TDateTime::ToQDateTime() const {
    if (IsEmpty())
        return {};
    // Negative values count days back but keep a positive time of day.
    const double wholeDays = std::floor(value);
    const qint64 milliseconds = std::llround((value - wholeDays) * millisecondsPerDay);
    return QDateTime(epoch.addDays(static_cast<qint64>(wholeDays)), QTime(0, 0)).addMSecs(milliseconds);
}

TDateTime TDateTime::FromQDateTime(const QDateTime& dateTime) {
    if (!dateTime.isValid())
        return {};
    const QDateTime local = dateTime.toLocalTime();
    const double days = static_cast<double>(epoch.daysTo(local.date()));
    return TDateTime(days + local.time().msecsSinceStartOfDay() / millisecondsPerDay);
}

TDateTime Now() {
    return TDateTime::FromQDateTime(QDateTime::currentDateTime());
}

TDateTime EncodeDate(int year, int month, int day) {
    const QDate date(year, month, day);
    if (year < 1 || year > 9999 || !date.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return TDateTime(static_cast<double>(epoch.daysTo(date)));
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    const int total = ((hour * 60 + minute) * 60 + second) * 1000 + millisecond;
    return TDateTime(total / millisecondsPerDay);
}
