#pragma once

#include <QByteArray>
#include <QString>

// Where the update check looks and what it trusts. The notifier uses the values built into
// it; tests point the check at a loopback server, their own authority and their own key.
struct UpdateSource {
    // The update server's base address (scheme, host, optional port), without a final "/".
    QString ServerAddress = BuiltInServerAddress();
    // Certificate authorities trusted in place of the system's; empty: the system's.
    QString CaFile;
    // The raw Ed25519 key that installers must be signed with.
    QByteArray PublicKey = BuiltInPublicKey();

    // The build settings CORVANELLE_UPDATE_SERVER and CORVANELLE_UPDATE_PUBLIC_KEY.
    static QString BuiltInServerAddress();
    static QByteArray BuiltInPublicKey();

    // The folder of the update files on the server, and the addresses of the three files.
    static constexpr const char* FolderPath = "/pub/Notifications/Corvanelle/";
    QString VersionFileAddress() const;
    QString InstallerAddress() const;
    QString SignatureAddress() const;
};
