#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

// The mark of the control that holds the keyboard's focus: a dark frame, as wide as
// FocusMarkWidth, that stands out from white, from a hovered button's gold and from a
// selected item's highlight alike. The style sheets of the buttons, the tabs, the line edits
// and the check box draw it; the lists' items and the feed selector paint it with DrawFocusMark.
inline constexpr int FocusMarkWidth = 2;
QColor FocusMarkColour();
QString FocusMarkColourName();

// The frame drawn just inside rect.
void DrawFocusMark(QPainter& painter, const QRect& rect);

// Style-sheet rules that give line edits and check boxes the mark as their frame. Without the
// focus the frame is as wide, grey around a line edit and clear around a check box, so that
// nothing moves when the focus arrives.
QString FocusMarkFieldStyle();
