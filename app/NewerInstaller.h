#pragma once

#include "InstallerSignature.h"

#include <QString>

#include <optional>

// Both roads to an installer (the pop-up's notice and the main window's button) keep it only
// while the file at the path is still the one whose bytes verified and the version block of
// those bytes is newer than that of the notifier running from runningExecutable (any version
// counts when the running one's cannot be read); an installer without a version block never
// counts. Answers true then; otherwise deletes the installer with its signature and answers
// false. Compares remembered facts: the installer is not read here.
bool KeepInstallerIfNewer(const QString& installerPath, const std::optional<VerifiedInstaller>& installer,
                          const QString& runningExecutable);
