/*
 * Supplies the message sink. Texts are shown in a modal box on the application thread, or written
 * as a warning when no application object exists yet.
 */
#include "MessageBoxSink.h"

#include "MessageBox.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QThread>

QString ProgramTitle() {
    return QStringLiteral("Notifications de Corvanelle");
}

void ShowPlainMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, ProgramTitle(), text, QMessageBox::Ok);
    // exec blocks in a local event loop until OK is pressed.
    box.exec();
}

void InstallMessageBoxSink() {
    SetMessageSink([](const QString& text) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) {
            qWarning().noquote() << text;
            return;
        }
        // On the main thread the box is shown at once, so the caller waits until it is dismissed.
        if (QThread::currentThread() == application->thread())
            ShowPlainMessage(text);
        else
            QMetaObject::invokeMethod(
                application, [text] { ShowPlainMessage(text); }, Qt::QueuedConnection);
    });
}
