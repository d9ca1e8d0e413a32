/*
 * Catches any exception that escapes event delivery or a guarded handler, converts it to an
 * Exception, and passes it to the installed handler, or else to qWarning.
 */
#include "TNotifierApplication.h"

#include <QDebug>

#include <exception>

namespace {

// Must run inside a catch block: it rethrows the current exception to sort it by type. A
// std::exception keeps its what() text, and any other type gets an empty message.
Exception CurrentExceptionAsException() {
    try {
        throw;
    } catch (const Exception& error) {
        return error;
    } catch (const std::exception& error) {
        return Exception(QString::fromUtf8(error.what()));
    } catch (...) {
        return Exception(QString());
    }
}

}  // namespace

TNotifierApplication::TNotifierApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TNotifierApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        RouteCurrentException(receiver);
        // False tells Qt that the event was not handled.
        return false;
    }
}

void TNotifierApplication::RouteCurrentException(QObject* sender) {
    const Exception error = CurrentExceptionAsException();
    // Found through the instance so a static caller can reach it; any other application type goes
    // to qWarning.
    auto* application = qobject_cast<TNotifierApplication*>(QCoreApplication::instance());
    if (application && application->exceptionHandler) {
        // The handler itself must not let anything escape either.
        try {
            application->exceptionHandler(sender, error);
        } catch (...) {
            qWarning() << "Exception in the exception handler:" << CurrentExceptionAsException().Message;
        }
        return;
    }
    qWarning().noquote() << "Unhandled exception:" << error.Message;
}
