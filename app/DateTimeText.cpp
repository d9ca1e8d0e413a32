#include "DateTimeText.h"

#include <QRegularExpression>

#include <cmath>

namespace {

constexpr double millisecondsPerDay = 86400000.0;

// The long time format without its time-zone field: stored dates carry no zone.
QString LongTimeFormat(const QLocale& locale) {
    static const QRegularExpression zoneField(QStringLiteral("\\s*\\bt+\\b"));
    return locale.timeFormat(QLocale::LongFormat).remove(zoneField).trimmed();
}

}  // namespace

QString DateTimeToStr(TDateTime value, const QLocale& locale) {
    const double wholeDays = std::floor(value.Value());
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(wholeDays));
    const qint64 milliseconds = std::llround((value.Value() - wholeDays) * millisecondsPerDay);
    const QString dateText = locale.toString(date, QLocale::ShortFormat);
    // A fraction that rounds up to a whole day is the midnight that starts the next one.
    if (milliseconds == 0 || milliseconds >= static_cast<qint64>(millisecondsPerDay)) {
        return milliseconds == 0 ? dateText : locale.toString(date.addDays(1), QLocale::ShortFormat);
    }
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(milliseconds));
    return dateText + QLatin1Char(' ') + locale.toString(time, LongTimeFormat(locale));
}
