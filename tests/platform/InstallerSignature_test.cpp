/*
 * Tests the installer signature check. The signer writes a signature into a file beside the
 * installer, and the check reads both files and tests them against a public key. Each test starts
 * from the script written in SetUp, then signs it, alters it or plants a bad signature, and
 * expects acceptance or refusal. ReadVerifiedInstaller also returns the verified bytes, their file
 * version and the file's identity. The cases cover wrong keys, changed bytes, malformed signature
 * files, FIFOs and the output of the packagers' script.
 */
#include "InstallerSignature.h"

#include "FileContent.h"
#include "FixedFileInfo.h"
#include "InstallerSigner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class InstallerSignatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The installer is a small shell script; the .exe name only fixes the path that the
        // signature file name is built from.
        WriteFileContent(installer, QByteArray("#!/bin/sh\necho installing\n"));
    }

    QTemporaryDir folder;
    // This field is initialized after folder only because it is declared after it; putting it
    // first would call filePath on a QTemporaryDir that has not been built yet.
    QString installer = folder.filePath(QStringLiteral("update.exe"));
    // The check looks for the signature at this path; RejectsMissingOrMalformedSignatureFiles
    // writes bad content here directly.
    QString signature = installer + QStringLiteral(".sig");
    InstallerSigner signer;
};

TEST_F(InstallerSignatureTest, AcceptsTheSignatureOfTheInstallerUnderItsKey) {
    signer.SignFile(installer);
    EXPECT_TRUE(VerifyInstallerSignature(installer, signer.PublicKey()));
}

// The version comes from the bytes that verified; bytes without a version block give none.
TEST_F(InstallerSignatureTest, GivesTheCheckedBytesWithTheirVersion) {
    const FixedFileInfo block = MakeFixedFileInfo(2, 5, 0, 118);
    const QByteArray versioned =
        QByteArray("#!/bin/sh\n#") + QByteArray(reinterpret_cast<const char*>(&block), sizeof block) + "\n";
    // Each pass rewrites and re-signs the file, so the second, unversioned content is checked
    // against its own signature and not the one from the first pass.
    for (const QByteArray& content : {versioned, QByteArray("#!/bin/sh\necho installing\n")}) {
        WriteFileContent(installer, content);
        signer.SignFile(installer);
        const auto verified = ReadVerifiedInstaller(installer, signer.PublicKey());
        ASSERT_TRUE(verified);
        EXPECT_EQ(verified->Content, content);
        EXPECT_EQ(verified->FileVersion, content == versioned ? QStringLiteral("2.5.0.118") : QString());
        // The identity must match the file as it stands on disk after the read.
        EXPECT_EQ(verified->Identity, FileIdentityAt(installer));
    }
}

// Both files are read as regular files within their bounds: a FIFO never makes the check wait.
TEST_F(InstallerSignatureTest, RefusesAnInstallerOrSignatureThatIsAFifo) {
    signer.SignFile(installer);
    const QString fifo = folder.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The FIFO gets a copy of a valid signature, so its file type is the only reason left for
    // refusal; opening a FIFO that has no writer would otherwise block.
    QFile::copy(signature, fifo + QStringLiteral(".sig"));
    EXPECT_FALSE(ReadVerifiedInstaller(fifo, signer.PublicKey()));
    // Now the installer stays valid and the signature path becomes the FIFO, so the same refusal
    // is tested for the second file.
    ASSERT_TRUE(QFile::remove(signature));
    ASSERT_EQ(mkfifo(QFile::encodeName(signature).constData(), 0600), 0);
    EXPECT_FALSE(ReadVerifiedInstaller(installer, signer.PublicKey()));
}

TEST_F(InstallerSignatureTest, AcceptsThePathWithADoubledSeparator) {
    signer.SignFile(installer);
    // A doubled separator names the same file, so the signature found beside it must still match.
    EXPECT_TRUE(VerifyInstallerSignature(folder.path() + QStringLiteral("//update.exe"), signer.PublicKey()));
}

TEST_F(InstallerSignatureTest, RejectsAnInstallerChangedAfterSigning) {
    signer.SignFile(installer);
    WriteFileContent(installer, QByteArray("#!/bin/sh\necho something else\n"));
    EXPECT_FALSE(VerifyInstallerSignature(installer, signer.PublicKey()));
}

TEST_F(InstallerSignatureTest, RejectsASignatureUnderAnotherKey) {
    signer.SignFile(installer);
    const InstallerSigner otherSigner;
    EXPECT_FALSE(VerifyInstallerSignature(installer, otherSigner.PublicKey()));
}

TEST_F(InstallerSignatureTest, RejectsMissingOrMalformedSignatureFiles) {
    EXPECT_FALSE(VerifyInstallerSignature(installer, signer.PublicKey())) << "no signature file";

    // Sign returns the raw signature of the given bytes; each case below is written over the
    // signature file in turn.
    const QByteArray valid = signer.Sign(ReadFileContent(installer));
    QByteArray flipped = valid;
    // Flipping the lowest bit of byte 10 keeps the length at InstallerSignatureSize, so only the
    // content is wrong.
    flipped[10] = static_cast<char>(flipped[10] ^ 0x01);
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"empty", QByteArray()},
        {"one bit changed", flipped},
        {"one byte short", valid.left(InstallerSignatureSize - 1)},
        {"one byte too many", valid + '\n'},
        {"hexadecimal text instead of raw bytes", valid.toHex()},
    };
    for (const auto& testCase : cases) {
        WriteFileContent(signature, testCase.content);
        EXPECT_FALSE(VerifyInstallerSignature(installer, signer.PublicKey())) << testCase.what;
    }
}

TEST_F(InstallerSignatureTest, RejectsAMissingInstallerAndAKeyOfTheWrongSize) {
    signer.SignFile(installer);
    // A key one byte short of a full key must be refused without reaching the signature
    // comparison; the empty key must be refused too.
    EXPECT_FALSE(VerifyInstallerSignature(installer, signer.PublicKey().left(31)));
    EXPECT_FALSE(VerifyInstallerSignature(installer, QByteArray()));
    QFile::remove(installer);
    EXPECT_FALSE(VerifyInstallerSignature(installer, signer.PublicKey()));
}

TEST_F(InstallerSignatureTest, TheBuiltInKeyIsThirtyTwoBytesAndRejectsAForeignSignature) {
    EXPECT_EQ(BuiltInInstallerPublicKey().size(), InstallerPublicKeySize);
    signer.SignFile(installer);
    // Without a key argument the built-in key is used, and that key did not make this signature.
    EXPECT_FALSE(VerifyInstallerSignature(installer));
}

// The packagers' signing script must produce exactly what the check accepts.
TEST_F(InstallerSignatureTest, AcceptsWhatTheSigningScriptWrites) {
    // The script needs openssl to make its ed25519 key, so the test is skipped rather than failed
    // when openssl is not installed.
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    const QString key = folder.filePath(QStringLiteral("key.pem"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                                            QStringLiteral("ed25519"), QStringLiteral("-out"), key}),
              0);
    QProcess script;
    // The script is taken from the source tree; it gets the private key file and the installer,
    // writes the signature and prints the public key in hexadecimal.
    script.start(QStringLiteral(CORVANELLE_SOURCE_DIR "/scripts/sign-installer"), {key, installer});
    ASSERT_TRUE(script.waitForFinished(30000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    // Standard output is trimmed of its newline before the hexadecimal is decoded.
    const QByteArray publicKey = QByteArray::fromHex(script.readAllStandardOutput().trimmed());

    EXPECT_EQ(publicKey.size(), InstallerPublicKeySize);
    EXPECT_TRUE(VerifyInstallerSignature(installer, publicKey));
    // The script's signature replaced the fixture signer's, so the fixture key must no longer
    // verify.
    EXPECT_FALSE(VerifyInstallerSignature(installer, signer.PublicKey()));
}

}  // namespace
