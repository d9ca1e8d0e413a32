#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <functional>

// Runs the calling thread's event loop until the condition holds or the time is up; returns
// the condition's last value. The loop sleeps while no event comes (the condition is tested
// again at least every 5 ms). Needs the program's QCoreApplication.
inline bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 20000) {
    QDeadlineTimer deadline(timeoutMilliseconds);
    QTimer wake;
    wake.start(5);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return condition();
}
