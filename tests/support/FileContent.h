#pragma once

#include <QByteArray>
#include <QString>

// Writes the content to the path, creating or replacing the file; raises Exception on failure.
void WriteFileContent(const QString& path, const QByteArray& content);
// The whole content of the file; raises Exception when it cannot be read.
QByteArray ReadFileContent(const QString& path);
