#include "DateTime.h"

#include "Exception.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <ctime>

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

// Read on every feed item, so it avoids re-reading the time zone on each call (which costs a
// file lookup); the zone is still re-read at most once a second, so a change of the system's
// time zone is seen at once.
TDateTime Now() {
    static std::atomic<std::int64_t> zoneReadAt{-1};
    timespec clock{};
    clock_gettime(CLOCK_REALTIME, &clock);
    const std::int64_t second = clock.tv_sec;
    if (zoneReadAt.exchange(second, std::memory_order_relaxed) != second)
        tzset();
    std::tm local{};
    localtime_r(&clock.tv_sec, &local);
    const double days = static_cast<double>(epoch.daysTo(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)));
    const int milliseconds = ((local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59)) * 1000 +
                             static_cast<int>(clock.tv_nsec / 1000000);
    return TDateTime(days + milliseconds / millisecondsPerDay);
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
