#pragma once

#include "UpdatePrompt.h"

// The launcher's prompts as modal message boxes. Main thread only; needs a QApplication.
class MessageBoxUpdatePrompt : public UpdatePrompt {
public:
    Answer AskToCloseNotifier() override;
    void ShowException(const QString& message) override;
};
