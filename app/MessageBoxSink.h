#pragma once

#include <QString>

// The program's name, the caption of its message boxes.
QString ProgramTitle();

// Shows the plain message box: the text, the program's name as caption, one OK button.
// Main thread only.
void ShowPlainMessage(const QString& text);

// Routes ShowMessage (platform/MessageBox.h) to ShowPlainMessage on the main thread. A text
// asked for by a worker thread is queued to the main thread's event loop: the worker goes on
// at once and never touches a widget.
void InstallMessageBoxSink();
