#pragma once

#include "Exception.h"

#include <QEvent>
#include <QObject>

#include <stdexcept>

// An object whose event handler raises on every user event: what kind of exception depends
// on the event's type offset (0: Exception, 1: std::runtime_error, 2: an int).
class ThrowingObject : public QObject {
public:
    static QEvent::Type EventType(int kind) { return static_cast<QEvent::Type>(QEvent::User + kind); }

    bool event(QEvent* event) override {
        switch (event->type() - QEvent::User) {
            case 0:
                throw Exception(QStringLiteral("Échec dans un gestionnaire"));
            case 1:
                throw std::runtime_error("runtime failure");
            case 2:
                throw 42;
            default:
                return QObject::event(event);
        }
    }
};
