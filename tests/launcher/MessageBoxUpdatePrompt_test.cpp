/*
 * Drives the real message-box prompt without a user. Each test first queues a zero-delay timer and
 * then makes the blocking prompt call. When the timer fires inside the box's modal loop, it
 * inspects the box and clicks one button, so the call returns that button's answer. The helper
 * must be called before the prompt method, because the timer only runs once an event loop turns.
 */
#include "MessageBoxUpdatePrompt.h"

#include "WidgetTestApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the check on the message box as soon as it is shown, then presses the button.
void AnswerNextMessageBox(std::function<void(QMessageBox&)> check, QMessageBox::StandardButton button) {
    // A zero-delay single shot fires on the next event-loop pass, which is the modal loop of the
    // box the prompt has just opened, so the box is the active modal widget by then.
    QTimer::singleShot(0, [check = std::move(check), button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        check(*box);
        // Clicking the standard button ends the modal loop, and that is what lets the prompt call
        // under test return.
        box->button(button)->click();
    });
}

TEST(MessageBoxUpdatePrompt, AsksToCloseTheNotifierWithRetryAndCancel) {
    WidgetTestApplication();
    MessageBoxUpdatePrompt prompt;
    const auto check = [](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Mise à jour"));
        EXPECT_EQ(box.text(),
                  QStringLiteral("Pour installer la mise à jour vous devez fermer l'application Notification !"));
        EXPECT_EQ(box.icon(), QMessageBox::Warning);
        EXPECT_EQ(box.standardButtons(), QMessageBox::Retry | QMessageBox::Cancel);
    };
    AnswerNextMessageBox(check, QMessageBox::Retry);
    // Both answers are checked against the same expectations, one box after the other, so every
    // call must build the same box: title, text, warning icon and exactly Retry and Cancel.
    EXPECT_EQ(prompt.AskToCloseNotifier(), UpdatePrompt::Answer::Retry);
    AnswerNextMessageBox(check, QMessageBox::Cancel);
    EXPECT_EQ(prompt.AskToCloseNotifier(), UpdatePrompt::Answer::Cancel);
}

TEST(MessageBoxUpdatePrompt, ShowsTheMessageOfAFailure) {
    WidgetTestApplication();
    MessageBoxUpdatePrompt prompt;
    AnswerNextMessageBox([](QMessageBox& box) { EXPECT_EQ(box.text(), QStringLiteral("Échec de la lecture")); },
                         QMessageBox::Ok);
    // ShowException must show its message as the box text and return once Ok is clicked.
    prompt.ShowException(QStringLiteral("Échec de la lecture"));
}

}  // namespace
