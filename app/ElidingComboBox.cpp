#include "ElidingComboBox.h"

#include "FocusMark.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Draws the drop-down's names as the box's own delegate does, and asks for no more width than
// the list has: a longer name ends with "…" instead of running past the list's edge.
class NarrowNameDelegate : public QStyledItemDelegate {
public:
    NarrowNameDelegate(const int& widest, QObject* parent) : QStyledItemDelegate(parent), widest(widest) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize hint = QStyledItemDelegate::sizeHint(option, index);
        hint.setWidth(std::min(hint.width(), widest));
        return hint;
    }

private:
    const int& widest;
};

}  // namespace

ElidingComboBox::ElidingComboBox(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new NarrowNameDelegate(widestName, this));
    view()->setTextElideMode(Qt::ElideRight);
    view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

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
    if (hasFocus())
        DrawFocusMark(painter, rect());
}

QRect ElidingComboBox::PopupBounds() const {
    return screen() ? screen()->availableGeometry() : window()->geometry();
}

void ElidingComboBox::showPopup() {
    // QComboBox widens its list to the longest name; a long name would carry it over the
    // windows beside this one, or past the screen's edge.
    const QRect bounds = PopupBounds();
    const int widest = std::min(bounds.width(), std::max(width(), int(window()->width() * MaximumPopupScale)));
    widestName = widest;
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    if (popup == window())
        return;
    QRect place = popup->geometry();
    place.setWidth(std::min(place.width(), widest));
    // Below the box from its left edge (the wide list may have been pushed left to fit the
    // screen), within the window's own span where it fits, and always on the screen.
    place.moveLeft(mapToGlobal(QPoint(0, 0)).x());
    const QRect windowPlace = window()->frameGeometry();
    if (place.right() > windowPlace.right())
        place.moveRight(std::max(windowPlace.right(), windowPlace.left() + place.width() - 1));
    place.moveLeft(
        std::clamp(place.left(), bounds.left(), std::max(bounds.left(), bounds.right() + 1 - place.width())));
    popup->setGeometry(place);
    // The names are laid out again to the width the list now has.
    widestName = view()->viewport()->width();
    view()->doItemsLayout();
}
