#pragma once

#include <QApplication>

// The one QApplication of a test program that shows widgets, made on first use and kept
// until the program ends. Tests run with QT_QPA_PLATFORM=offscreen.
inline QApplication& WidgetTestApplication() {
    static int argc = 1;
    static char name[] = "corvanelle-test";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}
