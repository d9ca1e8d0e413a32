#include "OutilHttp.h"

#include <QRandomGenerator>

#include <cmath>
#include <cstdint>
#include <ctime>

std::string GetSecondsSince2000() {
    const std::time_t now = std::time(nullptr);
    std::tm reference{};
    reference.tm_mday = 1;
    reference.tm_mon = 0;
    reference.tm_year = 100;
    reference.tm_isdst = -1;
    const std::time_t start = std::mktime(&reference);
    const auto seconds = static_cast<std::int64_t>(std::trunc(std::difftime(now, start)));
    return std::to_string(seconds);
}

std::string UniqueNameSuffix() {
    return GetSecondsSince2000() + std::to_string(QRandomGenerator::global()->bounded(100000));
}
