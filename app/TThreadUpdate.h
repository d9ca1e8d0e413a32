#pragma once

#include "TThread.h"
#include "UpdateSource.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The update check's worker. It asks the update server for the latest version and, when that
// is newer than the notifier's own file version, downloads the installer and its signature
// beside UpdateFile and verifies them, here and only here: an installer whose signature does
// not verify, or whose verified bytes carry no version block, is deleted with its signature;
// one that verifies is described in Verified, which the end handler reads, so that the main
// thread never reads the installer itself.
//
// Execute touches nothing but UpdateFile, its ".sig" file and its own fields.
class TThreadUpdate : public TThread {
public:
    TThreadUpdate(bool CreateSuspended, QString updateFile, UpdateSource source = {});
    ~TThreadUpdate() override = default;

    // Full path of the local installer: the data folder followed by "/update.exe".
    QString UpdateFile;
    // The installer that this run downloaded and verified (without its bytes); nothing when
    // none is waiting. Written by Execute, read by the end handler.
    std::optional<VerifiedInstaller> Verified;

protected:
    void Execute() override;

private:
    QString LatestVersion() const;
    QString OwnVersion() const;
    void DeleteInstaller() const;
    void DownloadInstaller();

    UpdateSource source;
};
