#include "InstallerSignature.h"

#include <QFile>

#include <sodium.h>

#ifndef CORVANELLE_UPDATE_PUBLIC_KEY
#error "CORVANELLE_UPDATE_PUBLIC_KEY must be defined by the build (64 hexadecimal digits)"
#endif

namespace {

bool ReadWholeFile(const QString& path, QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool SignatureVerifies(const QByteArray& installer, const QByteArray& signature, const QByteArray& publicKey) {
    if (publicKey.size() != InstallerPublicKeySize || signature.size() != InstallerSignatureSize || sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(installer.constData()),
                                       static_cast<unsigned long long>(installer.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

}  // namespace

QString InstallerSignaturePath(const QString& installerPath) {
    return installerPath + QStringLiteral(".sig");
}

QByteArray BuiltInInstallerPublicKey() {
    return QByteArray::fromHex(QByteArrayLiteral(CORVANELLE_UPDATE_PUBLIC_KEY));
}

bool VerifyInstallerSignature(const QString& installerPath) {
    return VerifyInstallerSignature(installerPath, BuiltInInstallerPublicKey());
}

bool VerifyInstallerSignature(const QString& installerPath, const QByteArray& publicKey) {
    return ReadVerifiedInstaller(installerPath, publicKey).has_value();
}

std::optional<QByteArray> ReadVerifiedInstaller(const QString& installerPath, const QByteArray& publicKey) {
    QByteArray signature;
    QByteArray installer;
    if (!ReadWholeFile(InstallerSignaturePath(installerPath), signature) || !ReadWholeFile(installerPath, installer) ||
        !SignatureVerifies(installer, signature, publicKey))
        return std::nullopt;
    return installer;
}

bool KeepVerifiedInstaller(const QString& installerPath, const QByteArray& publicKey) {
    if (!QFile::exists(installerPath))
        return false;
    if (VerifyInstallerSignature(installerPath, publicKey))
        return true;
    QFile::remove(installerPath);
    QFile::remove(InstallerSignaturePath(installerPath));
    return false;
}
