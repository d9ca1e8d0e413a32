#include "NotifierIcons.h"

#include <QFileInfo>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitResourcesOnce() {
    Q_INIT_RESOURCE(resources);
}

void InitNotifierResources() {
    static const bool done = (InitResourcesOnce(), true);
    (void)done;
}

QIcon NotifierIcon(const QString& resource) {
    InitNotifierResources();
    return QIcon(resource);
}

QIcon ProgramIcon() {
    return NotifierIcon(NotifierImages::ProgramIcon);
}

QString InstalledProgramIconPath(const QString& executablePath) {
    return QFileInfo(executablePath).absolutePath() + u'/' + QLatin1String(CORVANELLE_ICON_FILE_NAME);
}

// The list images are drawn at 16 by 16, the size of the list's rows.
static QIcon ListImage(const QString& resource) {
    QIcon image;
    image.addPixmap(NotifierIcon(resource).pixmap(QSize(16, 16), 1.0));
    return image;
}

QIcon DeleteSymbol() {
    return ListImage(NotifierImages::DeleteCross);
}

QIcon UnreadStar() {
    return ListImage(NotifierImages::Star);
}
