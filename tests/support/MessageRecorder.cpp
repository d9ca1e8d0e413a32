/*
 * Collects each message box text through a replacement sink under a mutex, and puts the previous
 * sink back on destruction.
 */
#include "MessageRecorder.h"

MessageRecorder::MessageRecorder() {
    previousSink = SetMessageSink([this](const QString& text) {
        std::lock_guard lock(mutex);
        texts.append(text);
    });
}

MessageRecorder::~MessageRecorder() {
    SetMessageSink(std::move(previousSink));
}

QStringList MessageRecorder::Texts() const {
    std::lock_guard lock(mutex);
    return texts;
}
