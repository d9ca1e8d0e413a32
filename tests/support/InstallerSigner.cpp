/*
 * Holds a key pair that libsodium makes fresh for each signer. It signs bytes with detached
 * signatures and writes a file's signature beside it as <path>.sig.
 */
#include "InstallerSigner.h"

#include "Exception.h"
#include "FileContent.h"

#include <sodium.h>

InstallerSigner::InstallerSigner()
    : publicKey(crypto_sign_PUBLICKEYBYTES, '\0'), secretKey(crypto_sign_SECRETKEYBYTES, '\0') {
    // sodium_init must succeed before any key or signature call, and it returns a negative value
    // only on failure.
    if (sodium_init() < 0)
        throw Exception(QStringLiteral("libsodium could not be initialised"));
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
}

QByteArray InstallerSigner::Sign(const QByteArray& content) const {
    QByteArray signature(crypto_sign_BYTES, '\0');
    // The length output is null because a detached signature always fills crypto_sign_BYTES.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(content.constData()),
                         static_cast<unsigned long long>(content.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

void InstallerSigner::SignFile(const QString& path) const {
    WriteFileContent(path + QStringLiteral(".sig"), Sign(ReadFileContent(path)));
}
