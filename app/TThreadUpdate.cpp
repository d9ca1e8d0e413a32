#include "TThreadUpdate.h"

#include "AtomicFileSave.h"
#include "HttpClient.h"
#include "InstallerSignature.h"
#include "OutilHttp.h"

#include <QCoreApplication>
#include <QFile>

namespace {

QByteArray Fetch(const QString& address, const QString& caFile, bool waitCursor, const TransferLimits& limits = {}) {
    HttpClient client;
    client.SetCaFile(caFile);
    client.SetLimits(limits);
    QByteArray content;
    HttpRequest(address.toStdString(), content, nullptr, false, waitCursor, &client);
    return content;
}

// Four numeric parts throughout. The comparison of two versions stops at the first part
// that differs, so "7.0.0.0\r" would pass as newer than 6.3.0.0 without this test.
bool IsWellFormedVersion(const QString& version) {
    return CompareVersions(version, version) == 0;
}

}  // namespace

TThreadUpdate::TThreadUpdate(bool CreateSuspended, QString updateFile, UpdateSource updateSource)
    : TThread(CreateSuspended), UpdateFile(std::move(updateFile)), source(std::move(updateSource)) {}

void TThreadUpdate::Execute() {
    NameThread("Thread de mise à jour");
    const QString latestVersion = LatestVersion();
    const QString ownVersion = OwnVersion();
    DeleteInstaller();
    if (IsWellFormedVersion(latestVersion) && CompareVersions(latestVersion, ownVersion) > 0)
        DownloadInstaller();
}

// Line feeds of the version file are ignored; anything else, carriage returns included, stays.
QString TThreadUpdate::LatestVersion() const {
    QByteArray text = Fetch(source.VersionFileAddress(), source.CaFile, true);
    text.replace('\n', QByteArray());
    return QString::fromUtf8(text);
}

QString TThreadUpdate::OwnVersion() const {
    return QString::fromStdString(GetFileVersion(QCoreApplication::applicationFilePath().toStdString()));
}

void TThreadUpdate::DeleteInstaller() const {
    QFile::remove(UpdateFile);
    QFile::remove(InstallerSignaturePath(UpdateFile));
}

// Saves the signature, then the installer, and keeps them only when the signature verifies:
// a failure on the way never leaves an installer without its signature.
void TThreadUpdate::DownloadInstaller() {
    const QString what = QStringLiteral("update file");
    SaveFileAtomically(InstallerSignaturePath(UpdateFile), Fetch(source.SignatureAddress(), source.CaFile, false),
                       what);
    SaveFileAtomically(UpdateFile,
                       Fetch(source.InstallerAddress(), source.CaFile, false, TransferLimits::ForInstaller()), what);
    Verified = KeepVerifiedInstaller(UpdateFile, source.PublicKey);
    // An installer whose bytes carry no version block is never offered: it does not wait either.
    if (Verified && Verified->FileVersion.isEmpty()) {
        DeleteInstaller();
        Verified.reset();
    }
    if (Verified)
        Verified->Content = QByteArray();
}
