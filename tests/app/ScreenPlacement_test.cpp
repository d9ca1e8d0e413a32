#include "ScreenPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const QPoint& point, std::ostream* stream) {
    *stream << "(" << point.x() << ", " << point.y() << ")";
}

namespace {

// Work areas in the logical pixels that the windows are placed in: the screen divided by the
// scale factor, less a tray panel of 24 device pixels at the bottom.
struct Case {
    const char* screen;
    QRect workArea;
    QRect wanted;
    QPoint expected;
};

TEST(ScreenPlacement, WindowsKeepTheirTopLeftPartWithinTheWorkArea) {
    const QSize popup(300, 480);
    const QSize mainWindow(348, 460);  // 439 with a title bar
    const Case cases[] = {
        // Fits: left where it was asked for.
        {"1920x1080 at 1, pop-up", QRect(0, 0, 1920, 1056), QRect(QPoint(1620, 576), popup), QPoint(1620, 576)},
        {"1920x1080 at 1, main window", QRect(0, 0, 1920, 1056), QRect(QPoint(786, 298), mainWindow), QPoint(786, 298)},
        {"1024x600 at 1, pop-up", QRect(0, 0, 1024, 576), QRect(QPoint(724, 96), popup), QPoint(724, 96)},
        // Too tall: the top edge on the area's, the bottom beyond the area.
        {"1280x800 at 2, pop-up", QRect(0, 0, 640, 388), QRect(QPoint(340, -92), popup), QPoint(340, 0)},
        {"1280x800 at 2, main window", QRect(0, 0, 640, 388), QRect(QPoint(146, -36), mainWindow), QPoint(146, 0)},
        {"1366x768 at 1.75, pop-up", QRect(0, 0, 780, 425), QRect(QPoint(480, -55), popup), QPoint(480, 0)},
        {"1366x768 at 1.75, main window", QRect(0, 0, 780, 425), QRect(QPoint(216, -17), mainWindow), QPoint(216, 0)},
        {"1024x600 at 2, pop-up", QRect(0, 0, 512, 288), QRect(QPoint(212, -192), popup), QPoint(212, 0)},
        // Too wide and too tall: the top-left corner on the area's.
        {"560x400 at 2, main window", QRect(0, 0, 280, 188), QRect(QPoint(-34, -136), mainWindow), QPoint(0, 0)},
        {"560x400 at 2, pop-up", QRect(0, 0, 280, 188), QRect(QPoint(-20, -292), popup), QPoint(0, 0)},
        // Off the area on one side while it fits: moved back, as little as needed.
        {"right of a 560-wide area", QRect(0, 0, 560, 696), QRect(QPoint(400, 100), popup), QPoint(260, 100)},
        {"below the area", QRect(0, 0, 1280, 776), QRect(QPoint(100, 500), popup), QPoint(100, 296)},
        {"left of and above the area", QRect(0, 0, 1280, 776), QRect(QPoint(-40, -10), popup), QPoint(0, 0)},
        // A panel at the top or left: the area does not start at the screen's corner.
        {"panel at the top, too tall", QRect(0, 30, 640, 370), QRect(QPoint(340, -80), popup), QPoint(340, 30)},
        {"panel at the left, too wide", QRect(48, 0, 250, 800), QRect(QPoint(0, 200), popup), QPoint(48, 200)},
        {"exactly the area", QRect(10, 20, 300, 480), QRect(QPoint(10, 20), popup), QPoint(10, 20)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.screen);
        EXPECT_EQ(KeptWithin(row.wanted, row.workArea), row.expected);
    }
}

}  // namespace
