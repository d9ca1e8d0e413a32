#pragma once

#include "RefusingAddresses.h"
#include "ReplaceableHook.h"
#include "TDataModule.h"
#include "XvfbSession.h"

#include <QDir>

#include <functional>

// The store of a notifier program that a test runs (NotifierProcess), made before the program
// starts. For test programs that link the engine.

// The program's data folder in the session's user folders, ending with "/".
inline QString NotifierDataFolder(const XvfbSession& session) {
    return session.Folder(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/NotificationsCorvanelle/");
}

// Makes "BDD.adb" in the folder as the program would: its built-in feeds at the refusing
// addresses that the program gives them, so that it polls no other host; then fill adds what
// the test needs. False when the folder cannot be made.
inline bool MakeNotifierStore(const QString& dataFolder, const std::function<void(TDataModuleBDD&)>& fill) {
    if (!QDir().mkpath(dataFolder))
        return false;
    const ScopedReplacement builtInFeeds(SetBuiltInFeedAddresses, RefusingBuiltInFeeds());
    TDataModuleBDD store(nullptr, dataFolder + QStringLiteral("BDD.adb"));
    store.Init();
    fill(store);
    store.CloseDatabase();
    return true;
}
