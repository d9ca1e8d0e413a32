#pragma once

#include <QByteArray>
#include <QString>

// A fresh Ed25519 key pair that signs installers the way a packager does, for tests of
// the signature check and of the roads that start an installer.
class InstallerSigner {
public:
    InstallerSigner();

    // The raw 32-byte public key.
    QByteArray PublicKey() const { return publicKey; }
    // The raw 64-byte detached signature of the content.
    QByteArray Sign(const QByteArray& content) const;
    // Writes "<path>.sig" with the signature of the file's current content.
    void SignFile(const QString& path) const;

private:
    QByteArray publicKey;
    QByteArray secretKey;
};
