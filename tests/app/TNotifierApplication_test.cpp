/*
 * Checks how exceptions that leave event handlers and guarded signal handlers reach the handler
 * set with SetExceptionHandler, together with the object they came from. The fixture installs a
 * handler that keeps the last sender and message and counts calls, and removes it after each test
 * so that no later test reports to a dead fixture. The last test checks that a main window, while
 * it exists, replaces that handler and, outside debug mode, shows no message.
 */
#include "MainWindowStartPolls.h"
#include "MessageRecorder.h"
#include "NotifierTestApplication.h"
#include "RefusingAddresses.h"
#include "TFormMain.h"
#include "ThrowingObject.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Routed {
    QObject* sender = nullptr;
    QString message;
    int count = 0;
};

class ExceptionRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler captures this, which is only valid until TearDown clears it again.
        NotifierTestApplication().SetExceptionHandler([this](QObject* sender, const Exception& error) {
            routed.sender = sender;
            routed.message = error.Message;
            ++routed.count;
        });
    }
    void TearDown() override { NotifierTestApplication().SetExceptionHandler(nullptr); }

    Routed routed;
};

TEST_F(ExceptionRoutingTest, ExceptionsLeavingEventHandlersReachTheHandlerAsExceptions) {
    struct Case {
        int kind;
        QString message;
    };
    // Each kind of ThrowingObject event throws something different; kind 2 yields an empty
    // message.
    for (const Case& entry : {Case{0, QStringLiteral("Échec dans un gestionnaire")},
                              Case{1, QStringLiteral("runtime failure")}, Case{2, QString()}}) {
        ThrowingObject receiver;
        QEvent event(ThrowingObject::EventType(entry.kind));
        // sendEvent returns false: an event whose handler threw counts as not handled.
        EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));
        EXPECT_EQ(routed.sender, &receiver);
        EXPECT_EQ(routed.message, entry.message) << entry.kind;
    }
    EXPECT_EQ(routed.count, 3);
}

TEST_F(ExceptionRoutingTest, PostedEventsKeepTheLoopRunning) {
    ThrowingObject receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(ThrowingObject::EventType(0)));
    // The exit is queued after the posted event; exec returning 7 shows the loop survived the
    // exception and went on to run the timer.
    QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_EQ(routed.count, 1);
}

TEST_F(ExceptionRoutingTest, GuardedSignalHandlersRouteTheirExceptions) {
    QTimer timer;
    bool after = false;
    // Guarded wraps the slot; the second connection shows that later slots still run after the
    // first one threw.
    QObject::connect(&timer, &QTimer::timeout, &timer,
                     Guarded(&timer, [] { throw Exception(QStringLiteral("dans le minuteur")); }));
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] { after = true; });
    // timeout carries a private tag argument, which {} builds so the signal can be emitted from
    // the test.
    emit timer.timeout({});
    EXPECT_EQ(routed.sender, &timer);
    EXPECT_EQ(routed.message, QStringLiteral("dans le minuteur"));
    EXPECT_TRUE(after);
}

TEST_F(ExceptionRoutingTest, MainWindowTakesOverTheHandlerAndStaysSilentOutsideDebugMode) {
    MessageRecorder recorder;
    {
        // The form lives in an inner scope, so the recorder is read after the form is destroyed;
        // nothing shown at any point may remain.
        TFormMain form(nullptr, RefusingUpdateSource());
        ASSERT_TRUE(WaitForStartPolls(form));
        ThrowingObject receiver;
        QEvent event(ThrowingObject::EventType(0));
        QCoreApplication::sendEvent(&receiver, &event);
        CallGuarded(&form, [] { throw Exception(QStringLiteral("dans un gestionnaire")); });
        EXPECT_EQ(routed.count, 0);
    }
    EXPECT_TRUE(recorder.Texts().isEmpty());
}

}  // namespace
