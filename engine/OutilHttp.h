#pragma once

#include <QByteArray>
#include <QString>

#include <string>

class HttpClient;
class MultipartFormData;

// One request into destination, repeated once when it fails: a HEAD (the response's content
// type is appended), a POST of formData when given, otherwise a GET (the body is appended).
// Only a complete answer is appended, so a failed first attempt leaves nothing behind.
// Without a client, one of its own that follows redirects serves the call; a given client is
// used with its settings unchanged and is not freed. With waitCursor, the installed wait
// cursor hook (WaitCursorHook.h) shows the hourglass during the call. True when an attempt
// succeeded; failures of both attempts give false and go no further.
bool HttpRequest(const std::string& url, QByteArray& destination, const MultipartFormData* formData, bool headOnly,
                 bool waitCursor, HttpClient* client = nullptr);

// The gate asked before a worker thread is started: always true.
bool IsInternetAvailable();

// The file version of a program as "a.b.c.d" from its fixed file-information block, or
// empty text when the file is missing or carries none.
std::string GetFileVersion(const std::string& fileName);

// Field index (from 1) of text split at separator; -1 is the last field. Empty text when
// there is no such field, for index 0 and for any other negative index.
std::string GetDelimitedField(int index, const std::string& text, char separator);

// 1 when first is the newer dotted version of four parts, 0 when both are equal, -1 when
// first is older or either text is not four integer parts.
int CompareVersions(const QString& first, const QString& second);

// Whole seconds from 2000-01-01 00:00 local time to now, as signed decimal text.
std::string GetSecondsSince2000();

// The unique suffix of store names and temporary files: the seconds since 2000 directly
// followed by a pseudo-random number from 0 to 99999.
std::string UniqueNameSuffix();
