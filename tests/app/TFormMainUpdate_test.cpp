#include "TFormMain.h"

#include "FileContent.h"
#include "InstallerSigner.h"
#include "LoopbackServer.h"
#include "MainWindowStartPolls.h"
#include "MessageRecorder.h"
#include "NotifierTestApplication.h"
#include "ProcessStarter.h"
#include "RecordingInstaller.h"
#include "RefusingAddresses.h"
#include "ReplaceableHook.h"
#include "TFormNotif.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The main window's update road against an update server on 127.0.0.1 that publishes the
// given version and a signed recording installer. This test program carries the notifier's
// version block (6.3.0.0). The start's own check goes elsewhere and has ended before a test
// runs its check, so that only the test's check can end the wait.
class TFormMainUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        NotifierTestApplication();
        form = std::make_unique<TFormMain>(nullptr, RefusingUpdateSource());
        FormMain = form.get();
        ASSERT_TRUE(WaitForStartPolls(*form));
        server.Server().Get(R"(/pub/Notifications/Corvanelle/(update\.dat|update\.exe|update\.exe\.sig))",
                            [this](const httplib::Request& request, httplib::Response& response) {
                                const std::string file = request.matches[1];
                                const QByteArray content = file == "update.dat"   ? version
                                                           : file == "update.exe" ? Installer()
                                                                                  : signer.Sign(Installer());
                                response.set_content(content.toStdString(), "application/octet-stream");
                            });
        server.Start();
        UpdateSource source;
        source.ServerAddress = server.Url("");
        source.CaFile = server.CertificateFile();
        source.PublicKey = signer.PublicKey();
        form->SetUpdateSource(source);
        // The timer's handler takes the data folder as the window holds it; showing the
        // window computes it, as the start-up sequence and every check's end do.
        form->FormShow();
    }
    void TearDown() override {
        form.reset();
        FormMain = nullptr;
    }

    // Runs one check from the timer's handler until its end handler has shown the result: the
    // timer on again or the button shown. The server must have been asked for the version.
    void RunCheck() {
        form->TimerUpdateTimer();
        ASSERT_FALSE(form->TimerUpdate->isActive());
        ASSERT_TRUE(
            ProcessEventsUntil([this] { return form->TimerUpdate->isActive() || !form->BtUpdate->isHidden(); }));
        const std::vector<std::string> requests = server.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.front(), "GET /pub/Notifications/Corvanelle/update.dat");
    }

    QString InstallerPath() const { return form->DataFolder() + QStringLiteral("/update.exe"); }
    // The published installer: newer than the notifier, as its version block says.
    static QByteArray Installer() { return RecordingInstaller::ScriptOfVersion(7, 0); }

    InstallerSigner signer;
    QByteArray version;
    LoopbackServer server{LoopbackServer::Transport::SelfSignedTls};
    std::unique_ptr<TFormMain> form;
};

TEST_F(TFormMainUpdateTest, TheSameVersionLeavesTheButtonHiddenAndTheTimerOn) {
    version = QByteArrayLiteral("6.3.0.0\n");
    RunCheck();
    EXPECT_TRUE(form->TimerUpdate->isActive());
    EXPECT_EQ(form->TimerUpdate->interval(), 86400000);
    EXPECT_TRUE(form->BtUpdate->isHidden());
    EXPECT_FALSE(QFile::exists(InstallerPath()));
}

TEST_F(TFormMainUpdateTest, ANewerVersionShowsTheButtonThatStartsTheInstallerAndEndsTheNotifier) {
    version = QByteArrayLiteral("7.0.0.0\n");
    RunCheck();
    EXPECT_FALSE(form->BtUpdate->isHidden());
    EXPECT_FALSE(form->TimerUpdate->isActive());

    MessageRecorder messages;
    const RecordingInstaller installer(InstallerPath(), Installer());
    form->BtUpdateClick();
    ASSERT_TRUE(installer.WaitUntilRun());
    EXPECT_EQ(installer.Arguments(), QStringList({QStringLiteral("/SILENT"),
                                                  QStringLiteral("/DIR=") + QCoreApplication::applicationDirPath()}));
    EXPECT_TRUE(form->IsQuitting());
    EXPECT_TRUE(messages.Texts().isEmpty());
}

TEST_F(TFormMainUpdateTest, TheButtonWithoutAnInstallerSaysSoHidesAndTheNotifierGoesOn) {
    MessageRecorder messages;
    form->BtUpdate->setVisible(true);
    form->BtUpdateClick();
    EXPECT_EQ(messages.Texts(), QStringList({QStringLiteral("Aucune maj dispo")}));
    EXPECT_TRUE(form->BtUpdate->isHidden());
    EXPECT_FALSE(form->IsQuitting());
}

TEST_F(TFormMainUpdateTest, TheInstallerButtonOfThePopupQuitsTheNotifierAndStartsTheLauncher) {
    version = QByteArrayLiteral("7.0.0.0\n");
    RunCheck();
    ASSERT_EQ(FormNotif->GetCount(), 1);
    FormNotif->SetInstallerPublicKey(signer.PublicKey());
    QList<QStringList> started;
    const ScopedReplacement starter(SetProcessStarter, [&](const QString& program, const QStringList& arguments) {
        started << (QStringList{program} + arguments);
        return true;
    });
    FormNotif->ShowNext();
    ASSERT_EQ(FormNotif->BtGoTo->text(), QStringLiteral("Installer"));
    FormNotif->BtGoTo->click();
    EXPECT_TRUE(form->IsQuitting());
    const QString notifier = QCoreApplication::applicationFilePath();
    EXPECT_EQ(started, QList<QStringList>{(QStringList{QFileInfo(notifier).absolutePath() + QStringLiteral("/majoreur"),
                                                       notifier, InstallerPath()})});
}

}  // namespace
