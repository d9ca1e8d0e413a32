#pragma once

#include <QByteArray>
#include <QString>

// Creates or replaces the file with the content in one step: the content goes to a new file
// beside it that then takes its name, so a reader never sees a half-written file and a
// failure leaves the old one in place. Raises Exception naming the file and what it holds
// (for instance "feed file", "update file") when it cannot be written.
void SaveFileAtomically(const QString& path, const QByteArray& content, const QString& whatItHolds);
