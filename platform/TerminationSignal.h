#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM into a signal of the main thread's event loop. The handler only writes a
// byte to a pipe (all that is safe in a signal handler); the read end wakes the loop, which
// emits Received. One instance at a time; while it lives SIGTERM no longer ends the process
// by itself, and its destruction restores the previous disposition.
class TerminationSignal : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

signals:
    void Received();

private:
    void Drain();

    QSocketNotifier* notifier = nullptr;
};
