#include "ElidingComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

QRect ElidingComboBox::TextField() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

QString ElidingComboBox::ShownText() const {
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, TextField().width());
}

void ElidingComboBox::paintEvent(QPaintEvent*) {
    // QComboBox's own painting, with the text elided.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = ShownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
