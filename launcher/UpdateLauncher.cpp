/*
 * Waits for the notifier to exit, then starts the installer through StartVerifiedInstaller. The
 * check runs once after each wait, and from WaitsBeforePrompt on, every wait is followed by a
 * question whether to look again. An Exception from waiting or starting goes to the prompt's
 * ShowException.
 */
#include "UpdateLauncher.h"

#include "Exception.h"
#include "InstallerStart.h"
#include "MessageBoxUpdatePrompt.h"
#include "ProcessList.h"

#include <QApplication>
#include <QThread>

namespace {

// A missing argument reads as an empty string, and an empty notifier name matches no process, so
// the wait ends at once.
QString ArgumentAt(const QStringList& arguments, qsizetype index) {
    return index < arguments.size() ? arguments.at(index) : QString();
}

// True once the notifier has gone; false when the user gave up.
bool WaitForNotifierEnd(const QString& notifierPath, UpdatePrompt& prompt, const UpdateLauncherSettings& settings) {
    int waits = 0;
    while (IsProcessRunning(notifierPath)) {
        settings.Wait();
        ++waits;
        // The first prompt comes after the tenth one-second wait, about ten seconds in, before the
        // process list is looked at again. Retry then gives one more wait and another prompt if
        // the notifier still runs.
        if (waits >= WaitsBeforePrompt && prompt.AskToCloseNotifier() == UpdatePrompt::Answer::Cancel)
            return false;
    }
    return true;
}

}  // namespace

void UpdateLauncherSettings::DefaultWait() {
    QThread::msleep(1000);
}

int UpdateLauncherMain(int& argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Mise à jour..."));
    MessageBoxUpdatePrompt prompt;
    return RunUpdateLauncher(QApplication::arguments(), prompt);
}

int RunUpdateLauncher(const QStringList& arguments, UpdatePrompt& prompt, const UpdateLauncherSettings& settings) {
    // The try covers both the wait and the installer start, so a failure in either one is shown.
    try {
        if (WaitForNotifierEnd(ArgumentAt(arguments, 1), prompt, settings))
            StartVerifiedInstaller(ArgumentAt(arguments, 2), QCoreApplication::applicationDirPath(),
                                   settings.PublicKey);
    } catch (const Exception& failure) {
        prompt.ShowException(failure.Message);
    }
    return 0;
}
