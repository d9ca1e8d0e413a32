/*
 * Sends each message to a process-wide replaceable sink, or to Qt's warning output when none is
 * installed; the sink's storage is deliberately never freed.
 */
#include "MessageBox.h"

#include "ReplaceableHook.h"

#include <QDebug>

namespace {

ReplaceableHook<void(const QString&)>& Sink() {
    static auto& sink = *new ReplaceableHook<void(const QString&)>;
    return sink;
}

}  // namespace

void ShowMessage(const QString& text) {
    if (const MessageSink installed = Sink().Current())
        installed(text);
    else
        qWarning().noquote() << text;
}

MessageSink SetMessageSink(MessageSink replacement) {
    return Sink().Replace(std::move(replacement));
}
