/*
 * OnTermination writes one byte to a pipe for each SIGTERM. A QSocketNotifier watches the pipe's
 * read end and wakes the event loop, and Drain empties the pipe and emits Received.
 */
#include "TerminationSignal.h"

#include "Exception.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace {

// The pipe between the signal handler and the event loop; the handler can reach nothing else.
int pipeDescriptors[2] = {-1, -1};
struct sigaction previousAction;

void OnTermination(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a pending wake-up: a lost byte changes nothing.
    [[maybe_unused]] const ssize_t written = write(pipeDescriptors[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent) {
    // A read descriptor of 0 or more means a live instance already owns the pipe.
    if (pipeDescriptors[0] >= 0)
        throw Exception(QStringLiteral("SIGTERM is already watched by another object"));
    if (pipe2(pipeDescriptors, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Exception(QStringLiteral("Cannot create the pipe that watches SIGTERM"));
    notifier = new QSocketNotifier(pipeDescriptors[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignal::Drain);

    struct sigaction action {};
    action.sa_handler = OnTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &previousAction);
}

TerminationSignal::~TerminationSignal() {
    // The old disposition comes back before the pipe is closed, so the handler cannot write to a
    // closed descriptor.
    sigaction(SIGTERM, &previousAction, nullptr);
    delete notifier;
    close(pipeDescriptors[0]);
    close(pipeDescriptors[1]);
    pipeDescriptors[0] = pipeDescriptors[1] = -1;
}

void TerminationSignal::Drain() {
    char buffer[64];
    // The read end is non-blocking, so this loop stops once the pipe is empty; several signals
    // caught in one wake emit Received only once.
    while (read(pipeDescriptors[0], buffer, sizeof buffer) > 0) {
    }
    emit Received();
}
