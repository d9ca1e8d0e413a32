#pragma once

#include "DateTime.h"

#include <QString>

// Builds the four date notations that GetDateFromString recognises. Called once at start-up;
// later calls do nothing, and GetDateFromString builds them itself when nobody did. Safe to
// call from any thread.
void InitDatePatterns();

// True when the POSIX extended pattern is found anywhere in the text (case-sensitive), its
// classes read in the POSIX locale whatever the process's ("\s" is ASCII white space only). A
// pattern that does not compile is never found.
bool MatchRegex(const QString& text, const QString& pattern);

// Reads the date of a feed item as the clock time written in the text (the offset is not
// applied), in local time, the same under every locale. A text from which no day can be read
// gives the current date-time.
// Raises EConvertError when the date or time read does not exist (31 April). Thread-safe.
TDateTime GetDateFromString(const QString& text);
