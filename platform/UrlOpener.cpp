#include "UrlOpener.h"

#include <QDesktopServices>

namespace {

UrlOpenerFunction currentOpener;

}  // namespace

bool IsWebAddress(const QString& address) {
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool OpenWebAddress(const QString& address) {
    if (!IsWebAddress(address))
        return false;
    const QUrl url(address.trimmed());
    if (currentOpener)
        return currentOpener(url);
    return QDesktopServices::openUrl(url);
}

UrlOpenerFunction SetUrlOpener(UrlOpenerFunction opener) {
    std::swap(currentOpener, opener);
    return opener;
}
