/*
 * Reads pixels of an Xvfb session's root window through its own XCB connection, authorised with
 * the session's authority file. Grab clips the wanted area to the screen. GrabSteady repeats reads
 * until three in a row match the one before.
 */
#include "ScreenGrabber.h"

#include <QFile>
#include <QThread>
#include <cstdlib>
#include <stdexcept>

#include "XvfbSession.h"

ScreenGrabber::ScreenGrabber(const XvfbSession& session) {
    // Set before connecting so that XCB presents the session's cookie.
    qputenv("XAUTHORITY", QFile::encodeName(session.Folder(QStringLiteral("XAUTHORITY"))));
    connection = xcb_connect(session.Display().toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        throw std::runtime_error("cannot connect to " + session.Display().toStdString());
    }
    // Only the first screen is used; its size limits every grab.
    const xcb_screen_t* first = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    root = first->root;
    screen = QRect(0, 0, first->width_in_pixels, first->height_in_pixels);
}

ScreenGrabber::~ScreenGrabber() {
    xcb_disconnect(connection);
}

QImage ScreenGrabber::Grab(const QRect& wanted) const {
    // An area wholly off the screen throws instead of asking X for nothing.
    const QRect area = wanted.intersected(screen);
    if (area.isEmpty())
        throw std::runtime_error("nothing of the window is on the screen");
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(area.x()),
                                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                                          static_cast<uint16_t>(area.height()), ~0u),
                            nullptr);
    if (!reply)
        throw std::runtime_error("cannot read the screen");
    // 24-bit depth in 32-bit pixels, as Xvfb's screen is set up.
    QImage image = QImage(xcb_get_image_data(reply), area.width(), area.height(), qsizetype{area.width()} * 4,
                          QImage::Format_RGB32)
                       .copy();
    std::free(reply);
    return image;
}

QImage ScreenGrabber::GrabSteady(const QRect& area) const {
    QImage last = Grab(area);
    // 100 ms between reads and at most 100 rounds, about 10 s, before the last read is returned
    // anyway.
    for (int same = 0, round = 0; same < 3 && round < 100; ++round) {
        QThread::msleep(100);
        const QImage next = Grab(area);
        same = next == last ? same + 1 : 0;
        last = next;
    }
    return last;
}
