#pragma once

#include "MessageBox.h"
#include "ReplaceableHook.h"

#include <QString>
#include <QStringList>

#include <mutex>

// Records the texts of the plain message box while it lives, from any thread.
class MessageRecorder {
public:
    QStringList Texts() const {
        std::lock_guard lock(mutex);
        return texts;
    }

private:
    mutable std::mutex mutex;
    QStringList texts;
    const ScopedReplacement<MessageSink> sink{SetMessageSink, [this](const QString& text) {
                                                  std::lock_guard lock(mutex);
                                                  texts.append(text);
                                              }};
};
