#pragma once

#include <ctime>

// Reads a date text by a strptime format exactly as the C library's strptime does in the C
// locale, for the directives that feed dates use: %a and %b (English names, full or
// abbreviated, any letter case), %d %m %Y %H %M %S, and %z (read past, never stored). A
// blank of the format takes any run of white space, other characters must match as they
// are. Reading stops at the first place that does not fit, and the fields read before it
// keep their values. The weekday field gets the name read (the C library works it out
// from the date instead); no caller uses it. True when the whole format was read.
// Unlike the C library, a weekday abbreviation directly followed by a later weekday
// ("SunMon") is not read as one name. Thread-safe and independent of the process locale.
bool ReadDateText(const char* text, const char* format, std::tm& fields);
