#include "NotifierEntry.h"

#include "GraphicalDisplay.h"
#include "MainThreadWaitCursor.h"
#include "MessageBox.h"
#include "MessageBoxSink.h"
#include "NotifierIcons.h"
#include "SingleInstanceGuard.h"
#include "StartUpRefusal.h"
#include "TFormMain.h"
#include "TNotifierApplication.h"
#include "TThread.h"
#include "TerminationSignal.h"
#include "kqzDialogsMolv.h"

#include <QDebug>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <cstdio>
#include <memory>

#include <unistd.h>

const char* const NotifierInstanceName = "Notifications de Corvanelle";

void ShowAlreadyRunning() {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Abandon..."),
                    QStringLiteral("Notifications de Corvanelle est déjà lancé !"), QMessageBox::Ok);
    box.exec();
}

void ShowException(const Exception& error) {
    if (!QApplication::instance()) {
        qCritical().noquote() << error.Message;
        return;
    }
    QMessageBox box(QMessageBox::Critical, ProgramTitle(), error.Message, QMessageBox::Ok);
    box.exec();
}

namespace {

void Refuse(int& argc, char** argv) {
    // Qt shows no window without its application object; it is made for the box alone.
    QApplication application(argc, argv);
    ShowAlreadyRunning();
}

// Why the start cannot go on, said in a line on the standard error, as a missing display is,
// and in a box, since a start from the desktop has no terminal.
void SayRefusal(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    ShowException(Exception(message));
}

void SayRefusalBeforeTheApplication(int& argc, char** argv, const QString& message) {
    // Qt shows no window without its application object; it is made for the box alone.
    QApplication application(argc, argv);
    SayRefusal(message);
}

// Without a system tray nothing would show that the program runs. Qt watches for the tray
// host and puts the icon in as soon as one appears.
void SayWhenNoSystemTray() {
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return;
    std::fprintf(stderr, "%s\n",
                 "Notifications de Corvanelle : aucune zone de notification n'est disponible pour l'instant ; "
                 "l'icône y apparaîtra dès qu'il y en aura une.");
    std::fflush(stderr);
}

void PrepareApplication(TNotifierApplication& application) {
    application.setWindowIcon(ProgramIcon());
    // Only the quit road ends the program, not the last window hidden or closed.
    application.setQuitOnLastWindowClosed(false);
    InstallMessageBoxSink();
    InstallMainThreadWaitCursor();
}

// FormMain points at the window exactly while it lives.
struct MainWindowScope {
    std::unique_ptr<TFormMain> window = std::make_unique<TFormMain>();
    MainWindowScope() { FormMain = window.get(); }
    ~MainWindowScope() {
        window.reset();
        FormMain = nullptr;
    }
};

// The exit code: 1 when the window's start-up found the store unusable, 0 otherwise.
int RunMessageLoop(TNotifierApplication& application) {
    // Watched before the tray icon appears: a SIGTERM that comes while the window is being
    // made waits for the message loop.
    TerminationSignal termination;
    // The main window is made hidden: only the tray icon shows that the program runs.
    MainWindowScope scope;
    TFormMain* window = scope.window.get();
    // Without its store the notifier could neither poll nor show anything: it says why and
    // ends, rather than sit in the tray looking as if it worked.
    if (!window->StoreRefusalText().isEmpty()) {
        window->TrayIcon->hide();
        SayRefusal(window->StoreRefusalText());
        return 1;
    }
    SayWhenNoSystemTray();
    QObject::connect(&termination, &TerminationSignal::Received, window,
                     Guarded(window, [window] { window->WMQueryEndSession(false); }));
    application.exec();
    return 0;
}

}  // namespace

int NotifierMain(int& argc, char** argv) {
    // Said in a line of our own, before Qt would abort the process with its text.
    if (!GraphicalDisplayAvailable(argc, argv)) {
        std::fprintf(stderr, "%s\n", NoGraphicalDisplayMessage);
        return 1;
    }
    // One notifier per data folder: a second one would poll into the same store and its
    // start-up clean-up would remove the files that the first one is using. Held until the
    // process ends, whichever way it ends.
    const QString dataFolder = NotifierDataFolder();
    if (const QString refusal = DataFolderRefusal(dataFolder); !refusal.isEmpty()) {
        SayRefusalBeforeTheApplication(argc, argv, refusal);
        return 1;
    }
    const QString instanceName = QString::fromUtf8(NotifierInstanceName);
    static SingleInstanceGuard guard{dataFolder, instanceName};
    if (guard.AlreadyRunning()) {
        Refuse(argc, argv);
        return 0;
    }
    if (const QString refusal = LockRefusal(guard, SingleInstanceGuard::LockFilePath(dataFolder, instanceName));
        !refusal.isEmpty()) {
        SayRefusalBeforeTheApplication(argc, argv, refusal);
        return 1;
    }
    int exitCode = 0;
    std::unique_ptr<TNotifierApplication> application;
    try {
        application = std::make_unique<TNotifierApplication>(argc, argv);
        PrepareApplication(*application);
        exitCode = RunMessageLoop(*application);
    } catch (const Exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(Exception(QString()));
    }
    SetMessageSink(nullptr);
    // Workers still polling or checking are not waited for; they end with the process, and
    // nothing that they may be using is torn down under them.
    if (TThread::RunningCount() > 0) {
        std::fflush(nullptr);
        _exit(exitCode);
    }
    return exitCode;
}
