#pragma once

#include <xcb/xcb.h>

#include <QImage>
#include <QRect>

class XvfbSession;

// Reads the screen of an X session of the tests through its own connection.
class ScreenGrabber {
public:
    explicit ScreenGrabber(const XvfbSession& session);
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    QRect Screen() const { return screen; }
    // The part of the area that lies on the screen.
    QImage Grab(const QRect& wanted) const;
    // The area once it has stopped changing (painting and a picture's load are over).
    QImage GrabSteady(const QRect& area) const;

private:
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    QRect screen;
};
