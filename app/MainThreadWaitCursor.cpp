#include "MainThreadWaitCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>

namespace {

template <typename Change>
void OnMainThread(Change change) {
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, change, Qt::QueuedConnection);
}

}  // namespace

void MainThreadWaitCursor::ShowWaitCursor() {
    OnMainThread([] { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); });
}

void MainThreadWaitCursor::RestoreCursor() {
    OnMainThread([] {
        if (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    });
}

void InstallMainThreadWaitCursor() {
    static MainThreadWaitCursor hook;
    SetWaitCursorHook(&hook);
}
