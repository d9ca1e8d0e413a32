#pragma once

#include <QPoint>
#include <QRect>

// The top-left corner at which a window whose frame would take the wanted rectangle lies
// within the work area (the part of the screen that panels and docks leave free): moved
// left or up as little as needed. A window wider or taller than the area keeps its left or
// top edge on the area's, so that its title bar and buttons stay within reach.
QPoint KeptWithin(const QRect& wanted, const QRect& workArea);
