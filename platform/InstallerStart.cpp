#include "InstallerStart.h"

#include "ProcessStarter.h"

#include <QFile>

QStringList InstallerArguments(const QString& installFolder) {
    return {QStringLiteral("/SILENT"), QStringLiteral("/DIR=") + installFolder};
}

bool StartVerifiedInstaller(const QString& installerPath, const QString& installFolder,
                            const QByteArray& publicKey) {
    if (!VerifyInstallerSignature(installerPath, publicKey))
        return false;
    QFile::setPermissions(installerPath,
                          QFile::permissions(installerPath) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return StartDetachedProcess(installerPath, InstallerArguments(installFolder));
}
