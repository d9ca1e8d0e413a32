/*
 * Sets the wait cursor when built and restores it when destroyed, but only when a GUI application
 * is running.
 */
#include "WaitCursorOverride.h"

#include <QCursor>
#include <QGuiApplication>

WaitCursorOverride::WaitCursorOverride() : shown(qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (shown)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursorOverride::~WaitCursorOverride() {
    if (shown)
        QGuiApplication::restoreOverrideCursor();
}
