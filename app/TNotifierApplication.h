#pragma once

#include "Exception.h"

#include <QApplication>

#include <functional>
#include <type_traits>
#include <utility>

// The notifier's application object. An exception that escapes an event handler is caught
// here, before Qt's own frames see it, and handed to the installed handler (the main
// window's application-wide exception event). Handlers of our own run through CallGuarded,
// so that their exceptions are routed the same way without unwinding through Qt at all.
class TNotifierApplication : public QApplication {
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(QObject* sender, const Exception& error)>;

    TNotifierApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The handler runs on the main thread; an empty one sends the message to standard error.
    void SetExceptionHandler(ExceptionHandler handler) { exceptionHandler = std::move(handler); }

    // Call inside a catch block: hands the exception being handled to the handler of the
    // running TNotifierApplication, as an Exception (other kinds keep their text).
    static void RouteCurrentException(QObject* sender);

private:
    ExceptionHandler exceptionHandler;
};

// Runs an event handler of ours; whatever it raises goes to the application-wide handler.
template <typename Handler>
void CallGuarded(QObject* sender, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        TNotifierApplication::RouteCurrentException(sender);
    }
}

// Calls the handler with the signal's arguments when it takes them, with none otherwise.
// A function of its own: clang 14 rejects this choice made inside a nested generic lambda.
template <typename Handler, typename... Arguments>
void CallWithArgumentsOrNone(const Handler& handler, Arguments&&... arguments) {
    if constexpr (std::is_invocable_v<const Handler&, Arguments&&...>)
        handler(std::forward<Arguments>(arguments)...);
    else
        handler();
}

// The same as a callable to connect to a signal: connect(a, &A::s, receiver, Guarded(receiver, f)).
// The handler takes the signal's arguments, or none.
template <typename Handler>
auto Guarded(QObject* sender, Handler handler) {
    return [sender, handler = std::move(handler)](auto&&... arguments) {
        CallGuarded(sender, [&] { CallWithArgumentsOrNone(handler, std::forward<decltype(arguments)>(arguments)...); });
    };
}
