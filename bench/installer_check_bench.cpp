// How long the main thread is blocked while a large signed installer is checked and offered:
// a real update check against a loopback HTTPS server publishing a 100 MiB installer, its end
// handler handing the notice to the real pop-up window, then the pop-up's display of the notice.
// A 1 ms timer on the main thread measures the longest stretch without a turn of the event
// loop; the end handler and the display are also timed on their own, and so is the check
// that stays right before a start. Milliseconds.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "FileContent.h"
#include "FixedFileInfo.h"
#include "InstallerSignature.h"
#include "InstallerSigner.h"
#include "LoopbackServer.h"
#include "TFormNotif.h"
#include "UpdateCheck.h"

namespace {

constexpr int Rounds = 3;
constexpr qsizetype InstallerBytes = qsizetype{100} * 1024 * 1024;

// The bytes of a fixed file-information block of version a.b.0.0.
QByteArray VersionBlock(quint16 a, quint16 b) {
    const FixedFileInfo block = MakeFixedFileInfo(a, b, 0, 0);
    return QByteArray(reinterpret_cast<const char*>(&block), sizeof block);
}

// The longest time between two turns of the main thread's event loop while it lives.
class MainThreadStallProbe {
public:
    MainThreadStallProbe() {
        QObject::connect(&ticker, &QTimer::timeout, [this] { longest = std::max(longest, sinceLastTurn.restart()); });
        ticker.start(1);
        sinceLastTurn.start();
    }
    qint64 LongestMilliseconds() const { return longest; }

private:
    QTimer ticker;
    QElapsedTimer sinceLastTurn;
    qint64 longest = 0;
};

// Turns of the event loop for a short while.
void Settle() {
    const QDeadlineTimer settle(300);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double Milliseconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

struct RoundFigures {
    double endHandler = 0;
    double display = 0;
    double checkBeforeStart = 0;
    double longestStall = 0;
    bool offered = false;
};

RoundFigures RunRound(LoopbackServer& server, const QByteArray& publicKey, const QString& executable) {
    QTemporaryDir dataFolder;
    const QString installerPath = UpdateCheck::InstallerPath(dataFolder.path() + QStringLiteral("/"));
    QTimer timer;
    QWidget window;
    QWidget button(&window);
    TFormNotif popup;
    popup.SetExecutablePath(executable);
    popup.SetInstallerPublicKey(publicKey);
    UpdateSource source;
    source.ServerAddress = server.Url("");
    source.CaFile = server.CertificateFile();
    source.PublicKey = publicKey;
    UpdateCheck check(
        timer, button,
        [&popup](std::unique_ptr<TInfoNotification> notice, const VerifiedInstaller& installer) {
            popup.SetVerifiedInstaller(installer);
            popup.AddNotification(std::move(notice));
        },
        source);

    RoundFigures figures;
    QObject context;
    bool ended = false;
    const MainThreadStallProbe probe;
    check.Start(installerPath, &context, [&] {
        QElapsedTimer clock;
        clock.start();
        check.Finish(installerPath);
        figures.endHandler = Milliseconds(clock);
        ended = true;
    });
    const QDeadlineTimer deadline(300000);
    while (!ended && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The display comes from a later turn of the loop, as the pop-up's timer or the tray brings it.
    Settle();
    QElapsedTimer clock;
    clock.start();
    popup.ShowNext();
    figures.display = Milliseconds(clock);
    // Let the probe see the turns after the display, and whatever the pop-up left queued.
    Settle();
    figures.longestStall = double(probe.LongestMilliseconds());
    // The check that stays right before a start ("Installer", "Mettre à jour"), under the wait
    // cursor: one read and verification of the whole file.
    clock.restart();
    const bool verifies = ReadVerifiedInstaller(installerPath, publicKey).has_value();
    figures.checkBeforeStart = Milliseconds(clock);
    figures.offered = popup.GetTag() == UpdateNoticeID && verifies;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // The running notifier: a stand-in carrying version 6.3; the installer carries 9.0.
    QTemporaryDir programFolder;
    const QString executable = programFolder.filePath(QStringLiteral("notifications-corvanelle"));
    WriteFileContent(executable, QByteArray("stand-in\n") + VersionBlock(6, 3));
    QByteArray installer = QByteArray("#!/bin/sh\nexit 0\n#") + VersionBlock(9, 0);
    installer.append(QByteArray(InstallerBytes - installer.size(), '#'));
    const InstallerSigner signer;

    std::map<std::string, QByteArray> files{
        {"/pub/Notifications/Corvanelle/update.dat", QByteArrayLiteral("99.0.0.0\n")},
        {"/pub/Notifications/Corvanelle/update.exe", installer},
        {"/pub/Notifications/Corvanelle/update.exe.sig", signer.Sign(installer)},
    };
    LoopbackServer server(LoopbackServer::Transport::SelfSignedTls);
    server.Server().Get(R"(/pub/Notifications/Corvanelle/.*)",
                        [&files](const httplib::Request& request, httplib::Response& response) {
                            const auto file = files.find(request.path);
                            if (file == files.end())
                                response.status = 404;
                            else
                                response.set_content(file->second.toStdString(), "application/octet-stream");
                        });
    server.Start();

    std::vector<double> endHandler;
    std::vector<double> display;
    std::vector<double> stall;
    std::vector<double> checkBeforeStart;
    bool offered = true;
    for (int round = 0; round < Rounds; ++round) {
        const RoundFigures figures = RunRound(server, signer.PublicKey(), executable);
        endHandler.push_back(figures.endHandler);
        display.push_back(figures.display);
        stall.push_back(figures.longestStall);
        checkBeforeStart.push_back(figures.checkBeforeStart);
        offered = offered && figures.offered;
    }
    std::printf("installer of %lld MiB checked and offered, %d rounds (ms, median (min..max)):\n",
                static_cast<long long>(InstallerBytes / (qsizetype{1024} * 1024)), Rounds);
    std::printf("  end handler of the check (with the notice added): %s\n",
                FormatSpread(SpreadOf(endHandler), "%.1f").c_str());
    std::printf("  display of the update notice:                     %s\n",
                FormatSpread(SpreadOf(display), "%.1f").c_str());
    std::printf("  longest main-thread block over the whole round:   %s\n",
                FormatSpread(SpreadOf(stall), "%.1f").c_str());
    std::printf("  check right before a start (wait cursor):         %s\n",
                FormatSpread(SpreadOf(checkBeforeStart), "%.1f").c_str());
    std::printf("  notice offered every round: %s\n", offered ? "yes" : "NO");
    return offered ? 0 : 1;
}
