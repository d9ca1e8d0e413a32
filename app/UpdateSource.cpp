/*
 * Resolves the update server address in force and builds the addresses of the update files from
 * it. The build must define the server macro, or compilation stops with an error.
 */
#include "UpdateSource.h"

#include "ReplaceableHook.h"

#ifndef CORVANELLE_UPDATE_SERVER
#error "CORVANELLE_UPDATE_SERVER must be defined by the build"
#endif

namespace {

Replaceable<QString>& ServerAddressInForce() {
    // Allocated once and never freed, so the reference stays valid even during static destruction.
    // The first call builds it from the build-time address.
    static auto& address = *new Replaceable<QString>(QStringLiteral(CORVANELLE_UPDATE_SERVER));
    return address;
}

}  // namespace

QString UpdateSource::BuiltInServerAddress() {
    return ServerAddressInForce().Current();
}

QString SetBuiltInServerAddress(QString address) {
    return ServerAddressInForce().Replace(std::move(address));
}

QString UpdateSource::VersionFileAddress() const {
    // ServerAddress has no final "/" and FolderPath begins with one, so exactly one separator
    // joins them.
    return ServerAddress + QLatin1String(FolderPath) + QStringLiteral("update.dat");
}

QString UpdateSource::InstallerAddress() const {
    return ServerAddress + QLatin1String(FolderPath) + QLatin1String(InstallerFileName);
}

QString UpdateSource::SignatureAddress() const {
    return InstallerSignaturePath(InstallerAddress());
}
