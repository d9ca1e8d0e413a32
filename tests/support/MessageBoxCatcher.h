#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <functional>
#include <optional>

// What a test reads of a message box that the code under test showed.
struct CaughtMessageBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool onMainThread = false;
};

// Runs action on the main thread while watching for a modal message box; the first one
// that appears within timeoutMs is read and closed with its OK button. Widgets only: the
// test program needs its QApplication.
inline std::optional<CaughtMessageBox> CatchMessageBox(const std::function<void()>& action, int timeoutMs = 5000) {
    std::optional<CaughtMessageBox> caught;
    QTimer watcher;
    watcher.setInterval(5);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && !caught) {
            caught = CaughtMessageBox{box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                                      QThread::currentThread() == qApp->thread()};
            box->done(QMessageBox::Ok);
        }
        if (caught || clock.elapsed() > timeoutMs)
            watcher.stop();
    });
    watcher.start();
    action();
    // A box may still be on its way (queued from another thread): wait for it here.
    while (!caught && clock.elapsed() <= timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    watcher.stop();
    return caught;
}
