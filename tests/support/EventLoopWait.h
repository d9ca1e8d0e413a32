#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

// Runs the calling thread's event loop until the condition holds or the time is up; returns
// the condition's last value. Needs the program's QCoreApplication.
inline bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 20000) {
    QDeadlineTimer deadline(timeoutMilliseconds);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}
