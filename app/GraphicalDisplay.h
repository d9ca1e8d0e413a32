#pragma once

// Whether the graphical platform that Qt will choose for this process can reach its
// display, asked before the application object is made (Qt aborts the process when it
// cannot). The platform is the one named by "-platform NAME" on the command line, else by
// QT_QPA_PLATFORM (a list separated by ";", tried in order), else X11 or Wayland; true when
// one of them can be reached. X11 is reached when DISPLAY names a server that accepts a
// connection, Wayland when the compositor's socket exists; any other platform (offscreen,
// vnc...) is left to Qt.
bool GraphicalDisplayAvailable(int argc, char** argv);

// The line written on the standard error when no display can be reached.
extern const char* const NoGraphicalDisplayMessage;
