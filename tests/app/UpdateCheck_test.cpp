/*
 * Tests UpdateCheck against an HTTPS server on the loopback address. A check reads the version
 * file; for the program's own version it downloads nothing, and for a newer one it downloads the
 * installer and its signature, keeps the installer at the installer path once verified, shows the
 * update button and hands a notice and the verified installer to the notice sink. Every failed
 * case must leave nothing behind: no installer or signature, the button hidden, no notice, and the
 * day-long timer running again. RunCheck drives one check to its end handler, which calls Finish.
 * Later tests cover StartInstaller, which starts only a verified installer newer than the program,
 * silently into the given folder, and otherwise says no update is available, hides the button and
 * deletes the file.
 */
#include "UpdateCheck.h"

#include "EventLoopWait.h"
#include "FileContent.h"
#include "InstallerSigner.h"
#include "LoopbackServer.h"
#include "MessageRecorder.h"
#include "ProcessStarter.h"
#include "RecordingInstaller.h"
#include "ReplaceableHook.h"
#include "SwapOnStart.h"
#include "TFormNotif.h"
#include "TInfoNotification.h"
#include "WidgetTestApplication.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The three request paths the server is asked for; UpdateServer::files is keyed by these exact
// strings.
const std::string VersionFile = "/pub/Notifications/Corvanelle/update.dat";
const std::string InstallerFile = "/pub/Notifications/Corvanelle/update.exe";
const std::string SignatureFile = "/pub/Notifications/Corvanelle/update.exe.sig";

// This test program carries the notifier's version block, as the notifier does.
const QByteArray NotifierVersion = QByteArrayLiteral("6.3.0.0");

// The update server over HTTPS on 127.0.0.1: it serves the files it holds and answers 404
// for the others. Files are set before Start.
class UpdateServer {
public:
    // The server uses a self-signed certificate, which MakeCheck passes as CaFile so the check
    // accepts this server.
    UpdateServer() : loopback(LoopbackServer::Transport::SelfSignedTls) {
        // One route covers the whole folder; the handler looks the exact path up in files on each
        // request and answers 404 when it is absent.
        loopback.Server().Get(R"(/pub/Notifications/Corvanelle/.*)",
                              [this](const httplib::Request& request, httplib::Response& response) {
                                  const auto file = files.find(request.path);
                                  if (file == files.end())
                                      response.status = 404;
                                  else
                                      response.set_content(file->second.toStdString(), "application/octet-stream");
                              });
    }

    std::map<std::string, QByteArray> files;
    LoopbackServer loopback;
};

class UpdateCheckTest : public ::testing::Test {
protected:
    // Run once for the whole suite, before any fixture builds widgets or timers.
    static void SetUpTestSuite() { WidgetTestApplication(); }

    void SetUp() override {
        ASSERT_TRUE(dataFolder.isValid());
        // 86400000 ms is one day; the timer is set but not started, so isActive afterwards shows
        // whether the check restarted it.
        timer.setInterval(86400000);
        // Starts hidden, so a visible button after a check means the installer was offered.
        button.setVisible(false);
    }

    std::unique_ptr<UpdateCheck> MakeCheck() {
        UpdateSource source;
        // The server's base address; the check appends the paths above to it.
        source.ServerAddress = server->loopback.Url("");
        source.CaFile = server->loopback.CertificateFile();
        source.PublicKey = signer.PublicKey();
        // A new check per call, built from the fixture's timer, button and current sink, plus the
        // server's address, certificate and the signer's public key.
        return std::make_unique<UpdateCheck>(timer, button, queueNotice, source);
    }

    // Publishes an installer and, when a signer is given, its signature.
    void PublishInstaller(const QByteArray& content, const InstallerSigner* signedBy) {
        server->files[InstallerFile] = content;
        if (signedBy)
            server->files[SignatureFile] = signedBy->Sign(content);
    }

    // Runs one check the way the main window does and waits for its end handler; what the
    // test does between the worker's end and the end handler's Finish is afterWorker.
    void RunCheck(const std::function<void()>& afterWorker = {}) {
        // The server starts only here, so the files a test sets beforehand are all in place when
        // the check asks.
        server->loopback.Start();
        const std::unique_ptr<UpdateCheck> check = MakeCheck();
        bool ended = false;
        // The end handler runs afterWorker first, then Finish, then sets ended so the wait below
        // returns.
        check->Start(installerPath, &context, [&] {
            if (afterWorker)
                afterWorker();
            check->Finish(installerPath);
            ended = true;
        });
        // Checked right after Start returns: the timer must already be off while the check runs.
        EXPECT_FALSE(timer.isActive()) << "the timer is off while a check runs";
        // Spins the event loop for up to 30 seconds until the end handler has run.
        ASSERT_TRUE(ProcessEventsUntil([&] { return ended; }, 30000));
    }

    std::vector<std::string> Fetched() const { return server->loopback.Requests(); }

    void ExpectNothingOffered() const {
        EXPECT_FALSE(QFile::exists(installerPath));
        EXPECT_FALSE(QFile::exists(installerPath + QStringLiteral(".sig")));
        EXPECT_TRUE(button.isHidden());
        EXPECT_TRUE(timer.isActive()) << "the next check is a day later";
        EXPECT_TRUE(notices.empty());
    }

    QTemporaryDir dataFolder;
    // As the main window builds it, from the data folder with its trailing separator.
    QString installerPath = UpdateCheck::InstallerPath(dataFolder.path() + QStringLiteral("/"));
    InstallerSigner signer;
    // Held through a pointer so the loop tests can swap in a fresh server, with its own files and
    // request log, for each case.
    std::unique_ptr<UpdateServer> server = std::make_unique<UpdateServer>();
    QTimer timer;
    // The button lives in a window that stays hidden, like the main window's.
    QWidget window;
    // A child of a window that is never shown, so isHidden reflects only what the check did to the
    // button.
    QWidget button{&window};
    QObject context;
    std::vector<std::unique_ptr<TInfoNotification>> notices;
    // The default sink records each notice and the file version of the installer that came with
    // it.
    UpdateCheck::NoticeSink queueNotice = [this](std::unique_ptr<TInfoNotification> notice,
                                                 const VerifiedInstaller& installer) {
        notices.push_back(std::move(notice));
        verifiedVersions.push_back(installer.FileVersion);
    };
    std::vector<QString> verifiedVersions;
};

TEST_F(UpdateCheckTest, TheInstallerPathHasTheDoubledSeparator) {
    EXPECT_EQ(UpdateCheck::InstallerPath(QStringLiteral("/home/u/.local/share/NotificationsCorvanelle/")),
              QStringLiteral("/home/u/.local/share/NotificationsCorvanelle//update.exe"));
}

TEST_F(UpdateCheckTest, TheSameVersionDownloadsNothingAndDeletesALeftoverInstaller) {
    // A file left at the installer path must be deleted even though nothing new is downloaded.
    WriteFileContent(installerPath, QByteArrayLiteral("left from an earlier run"));
    server->files[VersionFile] = NotifierVersion + "\n";
    PublishInstaller(RecordingInstaller::Script(), &signer);
    RunCheck();
    // Only the version file is requested; the published installer and signature are never fetched.
    EXPECT_EQ(Fetched(), std::vector<std::string>({"GET " + VersionFile}));
    ExpectNothingOffered();
}

TEST_F(UpdateCheckTest, ANewerVersionDownloadsTheSignedInstallerAndOffersIt) {
    server->files[VersionFile] = QByteArrayLiteral("7.0.0.0\n");
    PublishInstaller(RecordingInstaller::ScriptOfVersion(7, 0), &signer);
    RunCheck();
    const std::vector<std::string> fetched = Fetched();
    EXPECT_EQ(fetched.front(), "GET " + VersionFile);
    EXPECT_NE(std::find(fetched.begin(), fetched.end(), "GET " + InstallerFile), fetched.end());
    EXPECT_NE(std::find(fetched.begin(), fetched.end(), "GET " + SignatureFile), fetched.end());
    EXPECT_EQ(ReadFileContent(installerPath), RecordingInstaller::ScriptOfVersion(7, 0));
    EXPECT_EQ(verifiedVersions, std::vector<QString>({QStringLiteral("7.0.0.0")}));
    EXPECT_FALSE(button.isHidden());
    // After an offer the timer stays off, so no further check runs.
    EXPECT_FALSE(timer.isActive()) << "no further check in this run";
    ASSERT_EQ(notices.size(), 1u);
    const TInfoNotification& notice = *notices.front();
    EXPECT_EQ(notice.GetTitle(), QStringLiteral("Mise à jour"));
    EXPECT_EQ(notice.GetDescription(), QStringLiteral("Une nouvelle mise à jour est disponible"));
    EXPECT_EQ(notice.GetURL(), QStringLiteral("Update"));
    EXPECT_EQ(notice.GetID(), UpdateNoticeID);
    // The notice's GetMD5 field carries the installer path.
    EXPECT_EQ(notice.GetMD5(), installerPath);
    EXPECT_EQ(notice.GetNew(), ItemState::NotSet);
    EXPECT_TRUE(notice.GetDomain().isEmpty());
    EXPECT_TRUE(notice.GetURLImage().isEmpty());
}

// A carriage return before the line feed, three version parts and a 404 all count as no usable
// version.
TEST_F(UpdateCheckTest, AMalformedOrMissingVersionDownloadsNothing) {
    const struct {
        const char* what;
        std::optional<QByteArray> versionFile;
    } cases[] = {
        {"carriage return before the line feed", QByteArrayLiteral("7.0.0.0\r\n")},
        {"three parts", QByteArrayLiteral("7.0.0\n")},
        {"no version file", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // A fresh server per case, so Fetched lists only this case's requests.
        server = std::make_unique<UpdateServer>();
        if (testCase.versionFile)
            server->files[VersionFile] = *testCase.versionFile;
        PublishInstaller(RecordingInstaller::Script(), &signer);
        RunCheck();
        // Every request must be for the version file; fetching nothing at all also passes.
        for (const std::string& request : Fetched())
            EXPECT_EQ(request, "GET " + VersionFile);
        ExpectNothingOffered();
    }
}

// Nothing waits then: the button stays hidden and the next check comes a day later.
TEST_F(UpdateCheckTest, AnInstallerThatFailsItsCheckIsDeletedAndNotOffered) {
    // A second signer, whose key is not the public key MakeCheck gives the check.
    const InstallerSigner otherSigner;
    const struct {
        const char* what;
        QByteArray installer;
        const InstallerSigner* signedBy;
    } cases[] = {
        {"signed with another key", RecordingInstaller::ScriptOfVersion(7, 0), &otherSigner},
        {"no signature", RecordingInstaller::ScriptOfVersion(7, 0), nullptr},
        {"signed, without a version block", RecordingInstaller::Script(), &signer},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        server = std::make_unique<UpdateServer>();
        server->files[VersionFile] = QByteArrayLiteral("7.0.0.0\n");
        PublishInstaller(testCase.installer, testCase.signedBy);
        RunCheck();
        ExpectNothingOffered();
    }
}

// The end handler goes by the file that the worker verified, not by whatever has its name now.
TEST_F(UpdateCheckTest, AnInstallerReplacedAfterTheWorkerVerifiedItIsNotOffered) {
    server->files[VersionFile] = QByteArrayLiteral("7.0.0.0\n");
    PublishInstaller(RecordingInstaller::ScriptOfVersion(7, 0), &signer);
    // Between the worker's end and Finish, the verified installer is replaced by a signed-looking
    // version 9 script; Finish must drop it and offer nothing.
    RunCheck([this] {
        ASSERT_TRUE(QFile::exists(installerPath)) << "the worker kept the installer it verified";
        WriteFileContent(installerPath + QStringLiteral(".new"), RecordingInstaller::ScriptOfVersion(9, 0));
        // Written under another name and then renamed, so the path never holds a partly written
        // file.
        ASSERT_TRUE(QFile::remove(installerPath) &&
                    QFile::rename(installerPath + QStringLiteral(".new"), installerPath));
    });
    EXPECT_TRUE(button.isHidden());
    EXPECT_TRUE(timer.isActive()) << "the next check is a day later";
    EXPECT_TRUE(notices.empty());
}

TEST_F(UpdateCheckTest, AnInstallerThatCannotBeSavedEndsTheCheckQuietly) {
    // The folder "absent" does not exist, so the downloaded installer cannot be written.
    installerPath = UpdateCheck::InstallerPath(dataFolder.filePath(QStringLiteral("absent/")));
    server->files[VersionFile] = QByteArrayLiteral("7.0.0.0\n");
    PublishInstaller(RecordingInstaller::Script(), &signer);
    RunCheck();
    ExpectNothingOffered();
}

// The pop-up window keeps the notice only for an installer newer than the running notifier.
TEST_F(UpdateCheckTest, AnInstallerOfTheNotifiersOwnVersionIsDroppedAndTheButtonThenSaysSo) {
    TFormNotif popup;
    popup.SetExecutablePath(QCoreApplication::applicationFilePath());
    // Replaced before RunCheck, because MakeCheck passes the sink as it is when the check is
    // built.
    queueNotice = [&popup](std::unique_ptr<TInfoNotification> notice, const VerifiedInstaller& installer) {
        popup.SetVerifiedInstaller(installer);
        popup.AddNotification(std::move(notice));
    };
    server->files[VersionFile] = QByteArrayLiteral("7.0.0.0\n");
    // This program carries the notifier's version block: it serves as an installer of that version.
    PublishInstaller(ReadFileContent(QCoreApplication::applicationFilePath()), &signer);
    RunCheck();
    EXPECT_TRUE(popup.GetNotifications().empty());
    EXPECT_FALSE(QFile::exists(installerPath));
    // The check itself still showed the button; only a later click finds the installer gone.
    EXPECT_FALSE(button.isHidden()) << "the button stays until a click finds no installer";
    EXPECT_FALSE(timer.isActive());

    MessageRecorder messages;
    // With no installer at the path, StartInstaller refuses, shows "Aucune maj dispo" and hides
    // the button.
    EXPECT_FALSE(MakeCheck()->StartInstaller(installerPath, QStringLiteral("/opt/corvanelle")));
    EXPECT_EQ(messages.Texts(), QStringList({QStringLiteral("Aucune maj dispo")}));
    EXPECT_TRUE(button.isHidden());
}

TEST_F(UpdateCheckTest, TheButtonStartsAVerifiedInstallerSilentlyIntoTheFolder) {
    MessageRecorder messages;
    RecordingInstaller installer(installerPath, RecordingInstaller::ScriptOfVersion(7, 0));
    // Signs the file in place, so its signature matches what RecordingInstaller wrote.
    signer.SignFile(installerPath);
    button.setVisible(true);
    EXPECT_TRUE(MakeCheck()->StartInstaller(installerPath, QStringLiteral("/opt/corvanelle")));
    ASSERT_TRUE(installer.WaitUntilRun());
    // The installer runs with /SILENT and with /DIR= followed by the folder passed to
    // StartInstaller.
    EXPECT_EQ(installer.Arguments(), QStringList({QStringLiteral("/SILENT"), QStringLiteral("/DIR=/opt/corvanelle")}));
    EXPECT_TRUE(messages.Texts().isEmpty());
}

// The installer replaced by other content after the button's check: what runs is what was checked.
TEST_F(UpdateCheckTest, TheButtonRunsTheCheckedInstallerEvenWhenTheFileIsSwappedAfterTheCheck) {
    RecordingInstaller installer(installerPath, RecordingInstaller::ScriptOfVersion(7, 0));
    signer.SignFile(installerPath);
    // Swaps other content into the file once the check is over; SwappedContentRan being false
    // shows the run used the checked bytes.
    SwapOnStart swap(installerPath);
    EXPECT_TRUE(MakeCheck()->StartInstaller(installerPath, QStringLiteral("/opt/corvanelle")));
    ASSERT_TRUE(installer.WaitUntilRun());
    EXPECT_FALSE(swap.SwappedContentRan());
}

// The button reads the version from the bytes it verified, as the pop-up does: a signed
// installer swapped in after the offer runs only when it is newer than the notifier.
TEST_F(UpdateCheckTest, TheButtonStartsOnlyAnInstallerNewerThanTheNotifier) {
    server->files[VersionFile] = QByteArrayLiteral("7.0.0.0\n");
    PublishInstaller(RecordingInstaller::ScriptOfVersion(7, 0), &signer);
    RunCheck();
    ASSERT_FALSE(button.isHidden());
    QStringList started;
    // Replaces the process starter for this scope with one that only records the program, so any
    // start shows up in started.
    const ScopedReplacement starter(SetProcessStarter, [&](const QString& program, const QStringList&) {
        started << program;
        return true;
    });
    const struct {
        const char* what;
        QByteArray installer;
    } swappedIn[] = {
        {"without a version block", RecordingInstaller::Script()},
        {"older", RecordingInstaller::ScriptOfVersion(6, 2)},
        {"of the notifier's own version", RecordingInstaller::ScriptOfVersion(6, 3)},
    };
    for (const auto& testCase : swappedIn) {
        SCOPED_TRACE(testCase.what);
        MessageRecorder messages;
        // Each case writes new content and signs it again, so the signature is valid and only the
        // version can be refused.
        WriteFileContent(installerPath, testCase.installer);
        signer.SignFile(installerPath);
        button.setVisible(true);
        EXPECT_FALSE(MakeCheck()->StartInstaller(installerPath, QStringLiteral("/opt/corvanelle")));
        EXPECT_TRUE(started.isEmpty());
        EXPECT_EQ(messages.Texts(), QStringList({QStringLiteral("Aucune maj dispo")}));
        EXPECT_TRUE(button.isHidden());
        EXPECT_FALSE(QFile::exists(installerPath)) << "deleted, as on the pop-up's road";
        EXPECT_FALSE(QFile::exists(installerPath + QStringLiteral(".sig")));
    }
}

TEST_F(UpdateCheckTest, TheButtonWithoutAVerifiedInstallerSaysSoAndHides) {
    MessageRecorder messages;
    const std::unique_ptr<UpdateCheck> check = MakeCheck();
    button.setVisible(true);
    // First with no installer at all: the call fails and the button hides.
    EXPECT_FALSE(check->StartInstaller(installerPath, QStringLiteral("/opt/corvanelle")));
    EXPECT_TRUE(button.isHidden());

    RecordingInstaller installer(installerPath);
    signer.SignFile(installerPath);
    // The content changes after signing, so the signature no longer matches.
    WriteFileContent(installerPath, RecordingInstaller::Script() + "echo changed after signing\n");
    button.setVisible(true);
    EXPECT_FALSE(check->StartInstaller(installerPath, QStringLiteral("/opt/corvanelle")));
    EXPECT_TRUE(button.isHidden());
    EXPECT_FALSE(QFile::exists(installerPath)) << "an installer that fails the check is deleted";
    // One second's wait finds no run of the installer.
    EXPECT_FALSE(installer.WaitUntilRun(1000));
    EXPECT_EQ(messages.Texts(), QStringList({QStringLiteral("Aucune maj dispo"), QStringLiteral("Aucune maj dispo")}));
}

// An installer may be far larger than any feed document or picture.
TEST_F(UpdateCheckTest, AnInstallerLargerThanAnyDocumentIsDownloaded) {
    // 40 × 1024 × 1024 = 41,943,040 bytes of padding after a "#", on top of the version 7.0
    // script.
    const QByteArray large =
        RecordingInstaller::ScriptOfVersion(7, 0) + "#" + QByteArray(qsizetype{40} * 1024 * 1024, '#') + "\n";
    server->files[VersionFile] = QByteArrayLiteral("7.0.0.0\n");
    PublishInstaller(large, &signer);
    RunCheck();
    // The whole file arrives, down to its size in bytes.
    EXPECT_EQ(QFileInfo(installerPath).size(), large.size());
    EXPECT_FALSE(button.isHidden());
}

}  // namespace
