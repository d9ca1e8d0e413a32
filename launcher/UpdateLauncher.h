#pragma once

#include "InstallerSignature.h"
#include "UpdatePrompt.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

// How the launcher waits and what it trusts; the program uses the defaults, tests shorten
// the wait or count it and sign with a key of their own.
struct UpdateLauncherSettings {
    // One wait between two looks for the notifier.
    std::function<void()> Wait = DefaultWait;
    QByteArray PublicKey = BuiltInInstallerPublicKey();

    // Sleeps one second.
    static void DefaultWait();
};

// Waits below this count pass silently; from this wait on the user is asked to close the notifier.
inline constexpr int WaitsBeforePrompt = 10;

// The program's entry: makes the application object, titles it "Mise à jour...", and runs
// the launcher with message boxes and the default settings. The exit code is always 0.
int UpdateLauncherMain(int& argc, char** argv);

// The launcher's work, with the application object already made. arguments[1] names the
// notifier's executable (only its file name counts), arguments[2] the installer. Waits while
// the notifier runs, prompting from the tenth wait on (the count is never reset); Cancel
// ends without starting anything. Then starts the installer, when its signature verifies,
// silently into the folder of the running program. Returns the exit code, always 0.
int RunUpdateLauncher(const QStringList& arguments, UpdatePrompt& prompt, const UpdateLauncherSettings& settings = {});
