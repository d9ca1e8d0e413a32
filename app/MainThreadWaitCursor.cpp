/*
 * Gives the requests' wait-cursor hook a function that queues override-cursor changes onto the
 * application's thread.
 */
#include "MainThreadWaitCursor.h"

#include "WaitCursorHook.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>

void ShowWaitCursorOnMainThread(bool waiting) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(
        application,
        [waiting] {
            if (waiting)
                QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            else if (QGuiApplication::overrideCursor())
                QGuiApplication::restoreOverrideCursor();
        },
        Qt::QueuedConnection);
}

void InstallMainThreadWaitCursor() {
    SetWaitCursor(ShowWaitCursorOnMainThread);
}
