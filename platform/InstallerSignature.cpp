/*
 * Checks a detached Ed25519 signature over an installer with libsodium and returns the checked
 * bytes together with their file identity and version. The signature file is read first, bounded
 * to 64 bytes, and then the installer, bounded to InstallerMaximumBytes. Each file is read once,
 * and the version comes from the very bytes that verified. KeepVerifiedInstaller adds the deletion
 * of an installer that is present but fails the check.
 */
#include "InstallerSignature.h"

#include "FixedFileInfo.h"

#include <QFile>

#include <sodium.h>

#ifndef CORVANELLE_UPDATE_PUBLIC_KEY
#error "CORVANELLE_UPDATE_PUBLIC_KEY must be defined by the build (64 hexadecimal digits)"
#endif

namespace {

bool SignatureVerifies(const QByteArray& installer, const QByteArray& signature, const QByteArray& publicKey) {
    // The sizes are checked before libsodium is set up. sodium_init returns 1 when it has already
    // run, which passes, and a value below 0 only when it fails.
    if (publicKey.size() != InstallerPublicKeySize || signature.size() != InstallerSignatureSize || sodium_init() < 0)
        return false;
    // Returns 0 only when the signature matches the whole installer under the key.
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(installer.constData()),
                                       static_cast<unsigned long long>(installer.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

QString VersionText(const std::optional<FixedFileInfo>& block) {
    return block ? FileVersionText(*block) : QString();
}

}  // namespace

QString InstallerSignaturePath(const QString& installerPath) {
    return installerPath + QStringLiteral(".sig");
}

QByteArray BuiltInInstallerPublicKey() {
    // The build setting's hex digits decoded to raw bytes; any count other than 32 makes every
    // check give false.
    return QByteArray::fromHex(QByteArrayLiteral(CORVANELLE_UPDATE_PUBLIC_KEY));
}

bool VerifyInstallerSignature(const QString& installerPath) {
    return VerifyInstallerSignature(installerPath, BuiltInInstallerPublicKey());
}

bool VerifyInstallerSignature(const QString& installerPath, const QByteArray& publicKey) {
    return ReadVerifiedInstaller(installerPath, publicKey).has_value();
}

std::optional<VerifiedInstaller> ReadVerifiedInstaller(const QString& installerPath, const QByteArray& publicKey) {
    const auto signature = ReadRegularFile(InstallerSignaturePath(installerPath), InstallerSignatureSize);
    if (!signature)
        return std::nullopt;
    auto installer = ReadRegularFile(installerPath, InstallerMaximumBytes);
    if (!installer || !SignatureVerifies(installer->Bytes, signature->Bytes, publicKey))
        return std::nullopt;
    QString version = VersionText(FixedFileInfoFromBytes(installer->Bytes));
    return VerifiedInstaller{std::move(installer->Bytes), installer->Identity, std::move(version)};
}

std::optional<VerifiedInstaller> KeepVerifiedInstaller(const QString& installerPath, const QByteArray& publicKey) {
    // A path that gives no file identity returns nothing and deletes nothing.
    if (!FileIdentityAt(installerPath))
        return std::nullopt;
    auto verified = ReadVerifiedInstaller(installerPath, publicKey);
    if (!verified) {
        // Both files are removed whatever failed: a missing signature, one of the wrong size, an
        // unreadable installer or a signature that does not verify.
        QFile::remove(installerPath);
        QFile::remove(InstallerSignaturePath(installerPath));
    }
    return verified;
}
