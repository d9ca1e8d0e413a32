#pragma once

#include "EventLoopWait.h"
#include "RefusingAddresses.h"
#include "TNotifierApplication.h"
#include "TThread.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

// Waits, once every test has run, for the workers that the tests started (feed polls,
// update checks, picture loads), and lets their end events run.
class WorkersEnd : public ::testing::Environment {
public:
    void TearDown() override {
        ProcessEventsUntil([] { return TThread::RunningCount() == 0; }, 90000);
        QCoreApplication::processEvents();
    }
};

// The one application object of a test program of the notifier, made on first use with the
// given command-line arguments (after the program's name) and kept until the program ends.
// Before it is made, HOME and the XDG folders of the process point into a temporary folder,
// so that the windows under test never touch the real user's files, and the built-in feeds
// move to refusing addresses, so that their polls never wait for the resolver.
inline TNotifierApplication& NotifierTestApplication(std::initializer_list<const char*> arguments = {}) {
    static QTemporaryDir userFolders;
    static std::vector<QByteArray> argumentTexts = [&] {
        for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = userFolders.filePath(QString::fromLatin1(variable).toLower());
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv(variable, QFile::encodeName(folder));
        }
        SetBuiltInFeedAddresses(RefusingBuiltInFeeds());
        std::vector<QByteArray> texts{QByteArrayLiteral("notifier-test")};
        for (const char* argument : arguments)
            texts.emplace_back(argument);
        return texts;
    }();
    static std::vector<char*> argv = [] {
        std::vector<char*> pointers;
        for (QByteArray& text : argumentTexts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }();
    static int argc = static_cast<int>(argumentTexts.size());
    static TNotifierApplication application(argc, argv.data());
    // At the end of the test program, before anything is torn down: the polls and checks that
    // the windows under test started end, and are freed, first.
    static const bool waitsForWorkers = [] {
        ::testing::AddGlobalTestEnvironment(new WorkersEnd);
        return true;
    }();
    (void)waitsForWorkers;
    return application;
}
