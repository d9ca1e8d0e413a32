#include "GlowButtonStyle.h"

#include <QAbstractButton>

void ApplyGlowButtonStyle(QAbstractButton* button) {
    button->setStyleSheet(QStringLiteral(
        "QAbstractButton { color: #2E322F; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #FFFFFF, stop:1 #F4F4F4); border: 1px solid #C9C9C9; border-radius: 3px; padding: 2px; }"
        "QAbstractButton:hover, QAbstractButton:pressed, QAbstractButton:checked {"
        " background: #D0A53D; border-color: #D0A53D; }"
        "QAbstractButton:disabled { color: #9A9A9A; background: #F2F2F2; border-color: #B6B6B6; }"));
    button->setCursor(Qt::PointingHandCursor);
}
