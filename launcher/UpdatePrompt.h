#pragma once

#include <QString>

// What the launcher asks of the user: whether to look again for the running notifier, and
// the display of a failure. The program shows message boxes; tests answer in their place.
class UpdatePrompt {
public:
    enum class Answer { Retry, Cancel };

    virtual ~UpdatePrompt() = default;

    // Asks the user to close the notifier; Retry looks again, Cancel gives up the update.
    virtual Answer AskToCloseNotifier() = 0;
    // Shows the message of a failure that ends the launcher, under the application title.
    virtual void ShowException(const QString& message) = 0;
};
