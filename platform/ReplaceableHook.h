#pragma once

#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

// One process-wide service with an effect outside the process (a message box, the browser,
// another program, the screen's cursor) that the program installs at start and a test
// replaces. Every hook has the same shape: a std::function that Set...() replaces, returning
// the previous one; an empty function means the hook's own default. Reading and replacing are
// safe from any thread. Each hook's storage is made once and never destroyed, so that a
// worker still running while the process ends can still reach it:
//     ReplaceableHook<void(const QString&)>& sink = *new ReplaceableHook<void(const QString&)>;
template <typename Signature>
class ReplaceableHook {
public:
    using Function = std::function<Signature>;

    Function Replace(Function function) {
        std::lock_guard lock(mutex);
        std::swap(installed, function);
        return function;
    }

    // The installed function; empty when the default applies.
    Function Installed() const {
        std::lock_guard lock(mutex);
        return installed;
    }

private:
    mutable std::mutex mutex;
    Function installed;
};

// Installs a replacement while it lives and then puts the previous one back. For any setter
// of the shape "Value Set...(Value)" that returns what it replaced.
//     const ScopedReplacement opener(SetUrlOpener, [&](const QUrl& url) { opened << url; return true; });
template <typename Value>
class [[nodiscard]] ScopedReplacement {
public:
    using Setter = Value (*)(Value);

    ScopedReplacement(Setter setter, std::type_identity_t<Value> replacement)
        : setter(setter), previous(setter(std::move(replacement))) {}
    ~ScopedReplacement() { setter(std::move(previous)); }
    ScopedReplacement(const ScopedReplacement&) = delete;
    ScopedReplacement& operator=(const ScopedReplacement&) = delete;

private:
    Setter setter;
    Value previous;
};
