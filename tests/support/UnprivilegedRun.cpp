/*
 * Runs a function in a forked child that has switched to another user, and carries its text answer
 * back through a pipe. The child writes the answer as UTF-8 and exits; the parent reads until the
 * pipe closes or time runs out, then reaps the child. Failures to set up, to switch user, to run,
 * to answer in time or to exit normally come back as text starting with "[child] ".
 */
#include "UnprivilegedRun.h"

#include <QDeadlineTimer>

#include <exception>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

namespace {

bool BecomeUser(const UnprivilegedUser& user) {
    // Without root no switch is possible, so the user counts as reached only when it is already
    // the user this process runs as.
    if (geteuid() != 0)
        return getuid() == user.uid;
    // Supplementary groups are dropped first and the group is set before the user, because once
    // setuid drops root the process may no longer change its groups.
    return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0;
}

void WriteAll(int descriptor, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t result =
            write(descriptor, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return;
        written += result;
    }
}

[[noreturn]] void RunChild(int output, const UnprivilegedUser& user, const std::function<QString()>& work) {
    QString answer;
    if (!BecomeUser(user)) {
        answer = QStringLiteral("[child] cannot become the unprivileged user");
    } else {
        try {
            answer = work();
        } catch (const std::exception& failure) {
            answer = QStringLiteral("[child] exception: ") + QString::fromUtf8(failure.what());
        } catch (...) {
            answer = QStringLiteral("[child] exception");
        }
    }
    WriteAll(output, answer.toUtf8());
    // _exit skips the atexit handlers and static destructors, which belong to the parent's copy of
    // the program; the exit status is 0 whatever the answer says.
    _exit(0);
}

// Everything the child writes until it closes its end, or nothing when it takes too long.
std::optional<QByteArray> ReadUntilClosed(int input, int timeoutMilliseconds) {
    QByteArray bytes;
    const QDeadlineTimer deadline(timeoutMilliseconds);
    for (;;) {
        pollfd ready{input, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(deadline.remainingTime()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return std::nullopt;
        char buffer[65536];
        const ssize_t count = read(input, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return bytes;
        bytes.append(buffer, count);
    }
}

}  // namespace

std::optional<UnprivilegedUser> FindUnprivilegedUser() {
    if (geteuid() != 0)
        return UnprivilegedUser{getuid(), getgid()};
    const passwd* entry = getpwnam("nobody");
    // A "nobody" with uid 0 would be root again, so it is refused.
    if (entry == nullptr || entry->pw_uid == 0)
        return std::nullopt;
    return UnprivilegedUser{entry->pw_uid, entry->pw_gid};
}

QString RunAsUser(const UnprivilegedUser& user, const std::function<QString()>& work, int timeoutMilliseconds) {
    int channel[2];
    if (pipe(channel) != 0)
        return QStringLiteral("[child] no pipe");
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return QStringLiteral("[child] cannot fork");
    }
    if (child == 0) {
        close(channel[0]);
        RunChild(channel[1], user, work);
    }
    // The parent must drop its own write end, or the read would never see the pipe close and would
    // wait out the whole timeout.
    close(channel[1]);
    const std::optional<QByteArray> answer = ReadUntilClosed(channel[0], timeoutMilliseconds);
    close(channel[0]);
    if (!answer)
        kill(child, SIGKILL);
    int status = 0;
    // Reaps the child, also after a kill, and retries when a signal interrupts the wait.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!answer)
        return QStringLiteral("[child] hung");
    if (!WIFEXITED(status))
        return QStringLiteral("[child] crashed");
    return QString::fromUtf8(*answer);
}
