#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Opening web addresses in the user's browser. Only http and https addresses are handed
// to the desktop: a file path or any other scheme in a feed must not start a program or
// open a local file. Main thread only.
using UrlOpenerFunction = std::function<bool(const QUrl& address)>;

// True when the text is an absolute http or https address with a host.
bool IsWebAddress(const QString& address);

// Opens the address with the installed opener when it is a web address; false when it
// is refused or the opener fails.
bool OpenWebAddress(const QString& address);

// Replaces the opener (by default QDesktopServices::openUrl) and returns the previous one.
// An empty function restores the default. Tests use ScopedReplacement (ReplaceableHook.h).
UrlOpenerFunction SetUrlOpener(UrlOpenerFunction opener);
