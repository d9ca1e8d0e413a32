#pragma once

#include <QIcon>

// Pictures drawn by the program itself, so that no image file must ship beside it.

// The program's icon and the tray icon: a gold bell on a dark rounded square.
QIcon ProgramIcon();
// 16 by 16: a white cross on a red disc (delete a feed).
QIcon DeleteSymbol();
// 16 by 16: a yellow star (an item not read yet).
QIcon UnreadStar();
