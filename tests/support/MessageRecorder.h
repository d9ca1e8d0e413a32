#pragma once

#include "MessageBox.h"

#include <QString>
#include <QStringList>

#include <mutex>

// Records the texts of the plain message box while it lives, from any thread.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    QStringList Texts() const;

private:
    mutable std::mutex mutex;
    QStringList texts;
    MessageSink previousSink;
};
