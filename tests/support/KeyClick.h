#pragma once

#include <QApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QWidget>

// The keyboard that key events without a device of their own come from (the application's
// look-up of a shortcut for a key that a program sends makes one). Qt makes it a child of the
// application, which frees it at exit after the registry that it unregisters from: the exit
// would crash. It is taken from the application and kept until the process ends.
inline const QInputDevice* TestKeyboard() {
    static const QInputDevice* keyboard = [] {
        auto* device = const_cast<QInputDevice*>(QInputDevice::primaryKeyboard());
        device->setParent(nullptr);
        return device;
    }();
    return keyboard;
}

// Presses and releases the key on the widget as the application delivers a key from the
// keyboard (Tab moves the focus, a shortcut is looked up first).
inline void KeyClick(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, modifiers, 0, 0, 0, text, false, 1, TestKeyboard());
        QApplication::sendEvent(widget, &event);
    }
}
