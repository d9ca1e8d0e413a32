#include "MessageBoxSink.h"

#include "MessageBox.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QThread>

void ShowPlainMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
    box.exec();
}

void InstallMessageBoxSink() {
    SetMessageSink([](const QString& text) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) {
            qWarning().noquote() << text;
            return;
        }
        if (QThread::currentThread() == application->thread())
            ShowPlainMessage(text);
        else
            QMetaObject::invokeMethod(application, [text] { ShowPlainMessage(text); }, Qt::QueuedConnection);
    });
}
