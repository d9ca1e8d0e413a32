/*
 * Tests that TerminationSignal turns SIGTERM into its Received signal, delivered through the Qt
 * event loop. It must restore the default SIGTERM handling when destroyed and refuse a second
 * instance while one exists. Application creates, on first use, the one QCoreApplication that both
 * tests share.
 */
#include "TerminationSignal.h"
#include "Exception.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "termination-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return application;
}

TEST(TerminationSignal, SigtermBecomesASignalOfTheEventLoop) {
    Application();
    int received = 0;
    {
        TerminationSignal termination;
        QObject::connect(&termination, &TerminationSignal::Received, [&] {
            ++received;
            QCoreApplication::exit(0);
        });
        // Two signals before the loop runs make at least one wake-up; none is lost for good.
        raise(SIGTERM);
        raise(SIGTERM);
        EXPECT_EQ(received, 0);
        // If no signal is delivered within ten seconds, the loop exits with 1, so a lost signal
        // fails the test rather than hanging it.
        QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_GE(received, 1);
    }
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST(TerminationSignal, OnlyOneWatcherAtATime) {
    Application();
    TerminationSignal first;
    EXPECT_THROW(TerminationSignal second, Exception);
}

}  // namespace
