#pragma once

#include <QByteArray>
#include <QString>

#include "InstallerSignature.h"

// The installer's file name, on the update server and in the data folder.
inline constexpr const char* InstallerFileName = "update.exe";

// Where the update check looks and what it trusts. The notifier uses the values built into
// it; tests point the check at a loopback server, their own authority and their own key.
struct UpdateSource {
    // The update server's base address (scheme, host, optional port), without a final "/".
    QString ServerAddress = BuiltInServerAddress();
    // Certificate authorities trusted in place of the system's; empty: the system's.
    QString CaFile;
    // The raw Ed25519 key that installers must be signed with.
    QByteArray PublicKey = BuiltInInstallerPublicKey();

    // The build setting CORVANELLE_UPDATE_SERVER, until SetBuiltInServerAddress replaces it.
    static QString BuiltInServerAddress();

    // The folder of the update files on the server, and the addresses of the three files.
    static constexpr const char* FolderPath = "/pub/Notifications/Corvanelle/";
    QString VersionFileAddress() const;
    QString InstallerAddress() const;
    QString SignatureAddress() const;
};

// Replaces the built-in update server address for the whole process and returns the previous
// one: the notifier program that tests run checks for updates on the loopback.
QString SetBuiltInServerAddress(QString address);
