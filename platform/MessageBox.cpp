#include "MessageBox.h"

#include "ReplaceableHook.h"

#include <QDebug>

namespace {

ReplaceableHook<void(const QString&)>& sink = *new ReplaceableHook<void(const QString&)>;

}  // namespace

void ShowMessage(const QString& text) {
    if (const MessageSink installed = sink.Installed())
        installed(text);
    else
        qWarning().noquote() << text;
}

MessageSink SetMessageSink(MessageSink replacement) {
    return sink.Replace(std::move(replacement));
}
