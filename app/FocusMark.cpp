/*
 * Gives the focus mark's colour and width to both painting code and style sheets. DrawFocusMark
 * paints a square-cornered frame with a pen. FocusMarkFieldStyle puts the same colour name into
 * style-sheet rules.
 */
#include "FocusMark.h"

#include <QPainter>
#include <QPen>

QColor FocusMarkColour() {
    return QColor(0x2E, 0x32, 0x2F);
}

QString FocusMarkColourName() {
    return FocusMarkColour().name();
}

void DrawFocusMark(QPainter& painter, const QRect& rect) {
    // Saving and restoring leaves the caller's pen, brush and hints unchanged.
    painter.save();
    // With antialiasing off, the frame lands on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(FocusMarkColour(), FocusMarkWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen of even width is centred on the edge between pixels: half a pen inside the rectangle.
    const qreal inset = FocusMarkWidth / 2.0;
    painter.drawRect(QRectF(rect).adjusted(inset, inset, -inset, -inset));
    painter.restore();
}

// Unfocused: a 1px border plus padding of FocusMarkWidth+2-1 = 3 gives 4. Focused: a 2px border
// plus 2 padding also gives 4.
QString FocusMarkFieldStyle() {
    return QStringLiteral(
               "QLineEdit { background: white; border: 1px solid #B6B6B6; border-radius: 2px; padding: %1px; }"
               "QLineEdit:focus { border: %2px solid %3; padding: 2px; }"
               "QCheckBox { border: %2px solid transparent; padding: 1px; }"
               "QCheckBox:focus { border-color: %3; }")
        .arg(FocusMarkWidth + 2 - 1)
        .arg(FocusMarkWidth)
        .arg(FocusMarkColourName());
}
