/*
 * Writes the content through QSaveFile, which replaces the file only when commit succeeds. A
 * failed open, a short write or a failed commit raises one Exception.
 */
#include "AtomicFileSave.h"

#include "Exception.h"

#include <QSaveFile>

void SaveFileAtomically(const QString& path, const QByteArray& content, const QString& whatItHolds) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write the %1 %2: %3").arg(whatItHolds, path, file.errorString()));
}
