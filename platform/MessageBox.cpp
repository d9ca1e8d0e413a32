#include "MessageBox.h"

#include <QDebug>

#include <mutex>

namespace {

std::mutex sinkMutex;
MessageSink currentSink;

}  // namespace

void ShowMessage(const QString& text) {
    MessageSink sink;
    {
        std::lock_guard lock(sinkMutex);
        sink = currentSink;
    }
    if (sink)
        sink(text);
    else
        qWarning().noquote() << text;
}

MessageSink SetMessageSink(MessageSink sink) {
    std::lock_guard lock(sinkMutex);
    std::swap(currentSink, sink);
    return sink;
}
