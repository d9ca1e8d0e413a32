/*
 * Starts the notifier executable in a given environment with standard output and standard error
 * kept apart, and throws if it has not started within 10 seconds. The destructor kills a process
 * that is still running and waits up to 5 seconds for it.
 */
#include "NotifierProcess.h"

#include <stdexcept>

QString NotifierProcess::ExecutablePath() {
    return QStringLiteral(CORVANELLE_NOTIFIER_UNDER_TEST);
}

NotifierProcess::NotifierProcess(const XvfbSession& session, const QStringList& arguments)
    : NotifierProcess(session.Environment(), arguments) {}

NotifierProcess::NotifierProcess(const QProcessEnvironment& environment, const QStringList& arguments)
    : process(std::make_unique<QProcess>()) {
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(ExecutablePath(), arguments);
    if (!process->waitForStarted(10000))
        throw std::runtime_error("cannot start " + ExecutablePath().toStdString());
}

NotifierProcess::~NotifierProcess() {
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
}

// A crash, or a process still running when the wait times out, both give -1; an exit with code 3
// gives 3.
int NotifierProcess::WaitForExit(int timeoutMs) {
    if (process->state() != QProcess::NotRunning && !process->waitForFinished(timeoutMs))
        return -1;
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

// Standard error is drained on each call, so the new text is appended to errors to keep the
// earlier output.
QString NotifierProcess::Errors() {
    errors += QString::fromLocal8Bit(process->readAllStandardError());
    return errors;
}
