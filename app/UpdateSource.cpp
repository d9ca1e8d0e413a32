#include "UpdateSource.h"

#ifndef CORVANELLE_UPDATE_SERVER
#error "CORVANELLE_UPDATE_SERVER must be defined by the build"
#endif

QString UpdateSource::BuiltInServerAddress() {
    return QStringLiteral(CORVANELLE_UPDATE_SERVER);
}

QString UpdateSource::VersionFileAddress() const {
    return ServerAddress + QLatin1String(FolderPath) + QStringLiteral("update.dat");
}

QString UpdateSource::InstallerAddress() const {
    return ServerAddress + QLatin1String(FolderPath) + QLatin1String(InstallerFileName);
}

QString UpdateSource::SignatureAddress() const {
    return InstallerSignaturePath(InstallerAddress());
}
