#pragma once

#include "DateTime.h"

#include <QLocale>
#include <QString>

// A date-time as the user reads it: the locale's short date, a space and its long time
// (without a time-zone name); the date alone when the time is exactly midnight.
// 0 is the date 1899-12-30 at midnight, like every other value.
QString DateTimeToStr(TDateTime value, const QLocale& locale = QLocale::system());
