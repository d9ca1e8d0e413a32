#pragma once

#include "RegularFileReading.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Downloaded installers run only when their publisher signed them. The signature is a
// detached Ed25519 signature of the whole installer file, stored beside it as the
// installer's path followed by ".sig": exactly 64 raw bytes (what libsodium's
// crypto_sign_detached and `openssl pkeyutl -sign -rawin` write).

// The signature's file (or address) beside the installer's: the same followed by ".sig".
QString InstallerSignaturePath(const QString& installerPath);

// Size of the raw public key and of the raw signature.
inline constexpr int InstallerPublicKeySize = 32;
inline constexpr int InstallerSignatureSize = 64;
// The largest installer that is downloaded, read or run.
inline constexpr qint64 InstallerMaximumBytes = qint64{256} * 1024 * 1024;

// An installer whose signature verified: the bytes that were checked, the file they were read
// from, and the file version that those bytes carry.
struct VerifiedInstaller {
    QByteArray Content;
    FileIdentity Identity;
    // "a.b.c.d" from the verified bytes' version block; empty when they carry none.
    QString FileVersion;
};

// True when "<installerPath>.sig" is a valid signature of the installer under the public key
// built into the program (the build setting CORVANELLE_UPDATE_PUBLIC_KEY). A missing or
// unreadable file, a signature of the wrong size or one that does not verify gives false.
bool VerifyInstallerSignature(const QString& installerPath);

// The same check against the given raw 32-byte public key (any other size gives false).
bool VerifyInstallerSignature(const QString& installerPath, const QByteArray& publicKey);

// The installer, read once, when "<installerPath>.sig" is a valid signature of it under the
// key; nothing otherwise. Both are read as regular files only, within their bounds
// (ReadRegularFile), so a link, a FIFO, a device or an oversized file is refused at once.
// What it gives is exactly what was checked; its version is read from those bytes alone.
std::optional<VerifiedInstaller> ReadVerifiedInstaller(const QString& installerPath, const QByteArray& publicKey);

// The same, and an installer that is there but fails the check is deleted with its signature.
// Reads the whole installer: not for the main thread, or only behind a wait cursor.
std::optional<VerifiedInstaller> KeepVerifiedInstaller(const QString& installerPath, const QByteArray& publicKey);

// The raw public key built into the program.
QByteArray BuiltInInstallerPublicKey();
