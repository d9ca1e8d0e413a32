#pragma once

#include "InstallerSignature.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Start of the name of the private folder that holds an installer copy; mkdtemp adds six
// letters or digits.
inline constexpr char InstallerCopyFolderPrefix[] = "installer-";

// The installer's silent command line: "/SILENT" and "/DIR=" followed by the folder to
// install into, as an argument vector (no shell, no quoting needed).
QStringList InstallerArguments(const QString& installFolder);

// Starts the installer (a full path) detached, with the silent command line, in the caller's
// working folder, when its detached signature verifies under the key; the program never
// waits for it. The installer is read once: the bytes that verified are written to a new
// folder beside it that only this user can write to ("installer-XXXXXX", mode 0700), and that
// copy runs, so a file changed after the check never runs. Returns false, starting nothing,
// when the signature does not verify, the copy cannot be made or the start fails.
bool StartVerifiedInstaller(const QString& installerPath, const QString& installFolder,
                            const QByteArray& publicKey = BuiltInInstallerPublicKey());

// The second half of StartVerifiedInstaller, for a caller that has verified the installer at
// the path itself: writes the checked bytes to the private copy and starts that copy. The file
// at the path is not read again.
bool StartInstallerCopy(const QString& installerPath, const VerifiedInstaller& installer, const QString& installFolder);
