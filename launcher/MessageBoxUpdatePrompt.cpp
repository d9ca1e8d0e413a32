/*
 * Gives the launcher's two prompts as blocking Qt message boxes: a warning that offers Retry or
 * Cancel, and an error box with only OK.
 */
#include "MessageBoxUpdatePrompt.h"

#include <QGuiApplication>
#include <QMessageBox>

UpdatePrompt::Answer MessageBoxUpdatePrompt::AskToCloseNotifier() {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Mise à jour"),
                    QStringLiteral("Pour installer la mise à jour vous devez fermer l'application Notification !"),
                    QMessageBox::Retry | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Retry);
    box.setEscapeButton(QMessageBox::Cancel);
    // Any result other than the Retry button counts as Cancel, including Escape.
    return box.exec() == QMessageBox::Retry ? Answer::Retry : Answer::Cancel;
}

void MessageBoxUpdatePrompt::ShowException(const QString& message) {
    // The box takes its title from the application display name that UpdateLauncherMain sets.
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), message, QMessageBox::Ok);
    box.exec();
}
