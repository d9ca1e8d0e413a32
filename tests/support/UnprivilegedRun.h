#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

// A user without privileges to run a piece of code as: checks of ownership and permissions
// mean nothing under root, who owns and may write everything.
struct UnprivilegedUser {
    uid_t uid;
    gid_t gid;
};

// This process's user when it is not root; under root the user "nobody", or none when the
// system has no such user.
std::optional<UnprivilegedUser> FindUnprivilegedUser();

// Runs `work` in a child process that has become the user (a forked copy of this one, so
// `work` sees what this process made), and returns the text it returned; a failure of the
// child (an exception, a crash) comes back as text starting with "[child] ". A child that
// has not answered within `timeoutMilliseconds` is killed: "[child] hung".
QString RunAsUser(const UnprivilegedUser& user, const std::function<QString()>& work, int timeoutMilliseconds = 60000);
