#include "GlowButtonStyle.h"

#include "FocusMark.h"

#include <QAbstractButton>

void ApplyGlowButtonStyle(QAbstractButton* button) {
    // The focus mark replaces the border, and the padding gives back what it takes, so that a
    // focused button keeps its size and its text its place.
    button->setStyleSheet(
        QStringLiteral(
            "QAbstractButton { color: #2E322F; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
            " stop:0 #FFFFFF, stop:1 #F4F4F4); border: 1px solid #C9C9C9; border-radius: 3px; padding: 2px; }"
            "QAbstractButton:hover, QAbstractButton:pressed, QAbstractButton:checked {"
            " background: #D0A53D; border-color: #D0A53D; }"
            "QAbstractButton:focus { border: %1px solid %2; padding: %3px; }"
            "QAbstractButton:disabled { color: #9A9A9A; background: #F2F2F2; border-color: #B6B6B6; }")
            .arg(FocusMarkWidth)
            .arg(FocusMarkColourName())
            .arg(2 + 1 - FocusMarkWidth));
    button->setCursor(Qt::PointingHandCursor);
}
