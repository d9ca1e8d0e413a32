/*
 * Runs with the ShowMsgDebug argument and checks that, once the main window has finished its start
 * polls, an exception leaving an event handler and one leaving a guarded call each show one
 * message, in the order they were thrown.
 */
#include "MainWindowStartPolls.h"
#include "MessageRecorder.h"
#include "NotifierTestApplication.h"
#include "RefusingAddresses.h"
#include "TFormMain.h"
#include "ThrowingObject.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

// This program runs as "notifier-test ShowMsgDebug".
TEST(ShowMsgDebugMode, UncaughtExceptionsShowTheirMessage) {
    NotifierTestApplication({"ShowMsgDebug"});
    MessageRecorder recorder;
    TFormMain form(nullptr, RefusingUpdateSource());
    ASSERT_TRUE(WaitForStartPolls(form));
    ThrowingObject receiver;
    QEvent event(ThrowingObject::EventType(0));
    QCoreApplication::sendEvent(&receiver, &event);
    // A standard exception is routed as well, and its what() text becomes the message.
    CallGuarded(&form, [] { throw std::runtime_error("runtime failure"); });
    EXPECT_EQ(recorder.Texts(),
              (QStringList{QStringLiteral("Échec dans un gestionnaire"), QStringLiteral("runtime failure")}));
}

}  // namespace
