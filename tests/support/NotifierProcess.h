#pragma once

#include "XvfbSession.h"

#include <QProcess>

#include <memory>

// The notifier program, run on an X session of the tests: the shipped program built with its
// built-in feeds and update server on refusing loopback addresses (probe/LoopbackNotifier.cpp).
class NotifierProcess {
public:
    static QString ExecutablePath();

    NotifierProcess(const XvfbSession& session, const QStringList& arguments = {});
    // In an environment of the test's own: a session's, with changes.
    explicit NotifierProcess(const QProcessEnvironment& environment, const QStringList& arguments = {});
    ~NotifierProcess();

    QProcess& Process() { return *process; }
    qint64 Pid() const { return process->processId(); }
    bool Running() const { return process->state() == QProcess::Running; }
    // Waits for the end; the exit code, or -1 when it crashed or is still running.
    int WaitForExit(int timeoutMs = 10000);
    // What it wrote on its standard error so far, for the messages of a failing test.
    QString Errors();

private:
    std::unique_ptr<QProcess> process;
    QString errors;
};
