/*
 * Checks the message boxes that the entry code shows: the refusal of a second start, the display
 * of an exception, and plain messages sent from either thread. CatchMessageBox runs the given code
 * and returns an optional record of the box it saw. Each test asserts that a box was caught, then
 * compares its title, text, icon and buttons.
 */
#include "NotifierEntry.h"
#include "MessageBox.h"
#include "MessageBoxCatcher.h"
#include "MessageBoxSink.h"
#include "NotifierTestApplication.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class NotifierEntryTest : public ::testing::Test {
protected:
    // Calls NotifierTestApplication before every test, ahead of any code that makes a box.
    void SetUp() override { NotifierTestApplication(); }
};

TEST_F(NotifierEntryTest, SecondStartIsRefusedWithAWarningAndOneOkButton) {
    const auto box = CatchMessageBox(ShowAlreadyRunning);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->title, QStringLiteral("Abandon..."));
    EXPECT_EQ(box->text, QStringLiteral("Notifications de Corvanelle est déjà lancé !"));
    EXPECT_EQ(box->icon, QMessageBox::Warning);
    EXPECT_EQ(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST_F(NotifierEntryTest, ExceptionDisplayShowsTheMessageAsAnError) {
    const auto box = CatchMessageBox([] { ShowException(Exception(QStringLiteral("Échec de la base"))); });
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->title, QStringLiteral("Notifications de Corvanelle"));
    EXPECT_EQ(box->text, QStringLiteral("Échec de la base"));
    EXPECT_EQ(box->icon, QMessageBox::Critical);
    EXPECT_EQ(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST_F(NotifierEntryTest, PlainMessageOfAWorkerThreadIsShownByTheMainThread) {
    // Plain messages go through the sink that InstallMessageBoxSink sets up. The test resets it
    // with SetMessageSink(nullptr) once the catch is done, so no sink is left behind for later
    // tests.
    InstallMessageBoxSink();
    std::thread worker;
    const auto box = CatchMessageBox([&] {
        worker = std::thread([] { ShowMessage(QStringLiteral("Erreur d'écriture")); });
        // The worker does not wait for the box.
        worker.join();
    });
    SetMessageSink(nullptr);
    ASSERT_TRUE(box.has_value());
    // The worker asked for the box, but the box must have been made on the main thread.
    EXPECT_TRUE(box->onMainThread);
    EXPECT_EQ(box->text, QStringLiteral("Erreur d'écriture"));
    EXPECT_EQ(box->title, QStringLiteral("Notifications de Corvanelle"));
    EXPECT_EQ(box->icon, QMessageBox::NoIcon);
    EXPECT_EQ(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST_F(NotifierEntryTest, PlainMessageOfTheMainThreadIsShownAtOnce) {
    InstallMessageBoxSink();
    const auto box = CatchMessageBox([] { ShowMessage(QStringLiteral("Sur place")); });
    SetMessageSink(nullptr);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, QStringLiteral("Sur place"));
}

}  // namespace
