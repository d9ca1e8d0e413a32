#pragma once

#include <QApplication>

// The one QApplication of a test program that shows widgets, made on first use and kept
// until the program ends: never destroyed, since Qt's own globals may be gone by the time
// static objects are (its destruction then crashes). Tests run with QT_QPA_PLATFORM=offscreen.
inline QApplication& WidgetTestApplication() {
    static int argc = 1;
    static char name[] = "corvanelle-test";
    static char* argv[] = {name, nullptr};
    static auto* application = new QApplication(argc, argv);
    return *application;
}
