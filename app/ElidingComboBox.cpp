#include "ElidingComboBox.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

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

void ElidingComboBox::showPopup() {
    view()->setTextElideMode(Qt::ElideRight);
    view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QComboBox::showPopup();
    // QComboBox widens its list to the longest name; a long name would carry it over the
    // screen and the windows beside this one.
    QWidget* popup = view()->window();
    if (popup == window())
        return;
    const QRect screen = popup->screen() ? popup->screen()->availableGeometry() : popup->geometry();
    const int widest = std::min(screen.width(), std::max(width(), int(window()->width() * MaximumPopupScale)));
    QRect place = popup->geometry();
    place.setWidth(std::min(place.width(), widest));
    place.moveLeft(
        std::clamp(place.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - place.width())));
    popup->setGeometry(place);
}
