/*
 * Reads and writes whole files for tests. An open failure, or a write that stores fewer bytes than
 * given, becomes an Exception naming the path.
 */
#include "FileContent.h"

#include "Exception.h"

#include <QFile>

void WriteFileContent(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw Exception(QStringLiteral("Cannot write the file %1").arg(path));
}

QByteArray ReadFileContent(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read the file %1").arg(path));
    return file.readAll();
}
