#pragma once

#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

// A process-wide value that the program sets at start and a test replaces: the services with
// an effect outside the process (a message box, the browser, another program, the screen's
// cursor), each a std::function whose empty value means the service's own default, and the
// addresses of the built-in feeds. Every one has the same shape: a setter "Value Set...(Value)"
// that installs a value and returns the previous one. Reading and replacing are safe from any
// thread. Each one's storage is made on first use and never destroyed, so that a worker still
// running while the process ends can still reach it:
//     ReplaceableHook<void(const QString&)>& Sink() {
//         static auto& sink = *new ReplaceableHook<void(const QString&)>;
//         return sink;
//     }
template <typename Value>
class Replaceable {
public:
    explicit Replaceable(Value initial = Value()) : value(std::move(initial)) {}

    Value Replace(Value replacement) {
        std::lock_guard lock(mutex);
        std::swap(value, replacement);
        return replacement;
    }

    Value Current() const {
        std::lock_guard lock(mutex);
        return value;
    }

private:
    mutable std::mutex mutex;
    Value value;
};

template <typename Signature>
using ReplaceableHook = Replaceable<std::function<Signature>>;

// Installs a replacement while it lives and then puts the previous value back.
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
