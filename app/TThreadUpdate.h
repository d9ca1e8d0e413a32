#pragma once

#include "TThread.h"
#include "UpdateSource.h"

#include <QByteArray>
#include <QString>

// The update check's worker. It asks the update server for the latest version and, when that
// is newer than the notifier's own file version, downloads the installer and its signature
// beside UpdateFile. An installer whose signature does not verify is deleted with its
// signature, so that only a verified installer is left for the main thread to find.
//
// Execute touches nothing but UpdateFile and its ".sig" file: the main thread learns the
// result from the presence of the installer file alone.
class TThreadUpdate : public TThread {
public:
    TThreadUpdate(bool CreateSuspended, QString updateFile, UpdateSource source = {});
    ~TThreadUpdate() override = default;

    // Full path of the local installer: the data folder followed by "/update.exe".
    QString UpdateFile;

protected:
    void Execute() override;

private:
    QString LatestVersion() const;
    QString OwnVersion() const;
    void DeleteInstaller() const;
    void DownloadInstaller() const;

    UpdateSource source;
};
