#pragma once

#include "InstallerSignature.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The installer's silent command line: "/SILENT" and "/DIR=" followed by the folder to
// install into, as an argument vector (no shell, no quoting needed).
QStringList InstallerArguments(const QString& installFolder);

// Starts the installer (a full path) detached, with the silent command line, in the caller's
// working folder, when its detached signature verifies under the key; the program never
// waits for it. Marks the verified file executable first (a download is saved without that
// right). Returns false, starting nothing, when the signature does not verify or the start
// fails.
bool StartVerifiedInstaller(const QString& installerPath, const QString& installFolder,
                            const QByteArray& publicKey = BuiltInInstallerPublicKey());
