#pragma once

#include <QString>

#include <functional>

// The plain message box of the store's guarded writes. Code of any thread may call
// ShowMessage; where the text goes is decided by the installed sink: the notifier shows
// it on its main thread, tests record it. Without a sink the text goes to standard error.
using MessageSink = std::function<void(const QString& text)>;

void ShowMessage(const QString& text);

// Replaces the sink for the whole process and returns the previous one. An empty function
// restores the default (standard error). Tests use ScopedReplacement (ReplaceableHook.h).
MessageSink SetMessageSink(MessageSink sink);
