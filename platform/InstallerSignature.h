#pragma once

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

// True when "<installerPath>.sig" is a valid signature of the installer under the public key
// built into the program (the build setting CORVANELLE_UPDATE_PUBLIC_KEY). A missing or
// unreadable file, a signature of the wrong size or one that does not verify gives false.
bool VerifyInstallerSignature(const QString& installerPath);

// The same check against the given raw 32-byte public key (any other size gives false).
bool VerifyInstallerSignature(const QString& installerPath, const QByteArray& publicKey);

// The installer's content, read once, when "<installerPath>.sig" is a valid signature of it
// under the key; nothing otherwise. What it gives is exactly what was checked.
std::optional<QByteArray> ReadVerifiedInstaller(const QString& installerPath, const QByteArray& publicKey);

// True when an installer is at the path and its signature verifies under the key. One that
// fails the check is deleted with its signature (false); a missing one gives false.
bool KeepVerifiedInstaller(const QString& installerPath, const QByteArray& publicKey);

// The raw public key built into the program.
QByteArray BuiltInInstallerPublicKey();
