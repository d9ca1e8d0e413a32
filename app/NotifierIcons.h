#pragma once

#include <QIcon>
#include <QString>

// The pictures compiled into the notifier (resources/resources.qrc, drawn as SVG).
namespace NotifierImages {
inline const QString ProgramIcon = QStringLiteral(":/images/notifier.svg");
inline const QString DeleteCross = QStringLiteral(":/images/delete.svg");
inline const QString Star = QStringLiteral(":/images/star.svg");
inline const QString Close = QStringLiteral(":/images/close.svg");
inline const QString Next = QStringLiteral(":/images/next.svg");
inline const QString Previous = QStringLiteral(":/images/previous.svg");
inline const QString Settings = QStringLiteral(":/images/settings.svg");
inline const QString Placeholder = QStringLiteral(":/images/loadImage.png");
}  // namespace NotifierImages

// Registers the compiled-in pictures. The notifier's core is a static library, whose
// resources the linker would otherwise drop; the functions below call it themselves, and
// repeating it is harmless.
void InitNotifierResources();

// One of the pictures above as an icon.
QIcon NotifierIcon(const QString& resource);

// The program's icon and the tray icon: a gold bell on a dark rounded square.
QIcon ProgramIcon();
// The file of the program's icon that is installed beside the program's executable (the
// build puts one beside the built programs too), for the desktop entries that start it.
QString InstalledProgramIconPath(const QString& executablePath);
// 16 by 16: a white cross on a red disc (delete a feed).
QIcon DeleteSymbol();
// 16 by 16: a yellow star (an item not read yet).
QIcon UnreadStar();
