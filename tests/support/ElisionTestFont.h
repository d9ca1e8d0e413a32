#pragma once

#include <QApplication>
#include <QFont>

// The font and the ellipsis that the elision tests measure with.
inline const QChar Ellipsis(0x2026);

inline QFont ElisionTestFont() {
    QFont font = QApplication::font();
    font.setPixelSize(13);
    return font;
}
