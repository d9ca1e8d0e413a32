#pragma once

#include <QByteArray>
#include <QString>

#include <string>

class HttpClient;
class MultipartFormData;

// Whole seconds from 2000-01-01 00:00 local time to now, as signed decimal text.
std::string GetSecondsSince2000();

// The unique suffix of store names and temporary files: the seconds since 2000 directly
// followed by a pseudo-random number from 0 to 99999.
std::string UniqueNameSuffix();
