#include "NotifierResources.h"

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
