/*
 * Decides whether a downloaded installer stays on disk: only while it is still the file that was
 * verified and its version is above the running program's; otherwise the installer and its
 * signature file are both deleted.
 */
#include "NewerInstaller.h"

#include "OutilHttp.h"

#include <QFile>

namespace {

bool IsNewerThanRunning(const QString& installerVersion, const QString& runningExecutable) {
    if (installerVersion.isEmpty())
        return false;
    const std::string runningVersion = GetFileVersion(QFile::encodeName(runningExecutable).toStdString());
    // Below zero when the running version sorts before the installer's.
    return CompareVersions(QString::fromStdString(runningVersion), installerVersion) < 0;
}

}  // namespace

bool KeepInstallerIfNewer(const QString& installerPath, const std::optional<VerifiedInstaller>& installer,
                          const QString& runningExecutable) {
    if (installer && FileIdentityAt(installerPath) == installer->Identity &&
        IsNewerThanRunning(installer->FileVersion, runningExecutable))
        return true;
    QFile::remove(installerPath);
    QFile::remove(InstallerSignaturePath(installerPath));
    return false;
}
