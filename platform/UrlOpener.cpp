#include "UrlOpener.h"

#include "ReplaceableHook.h"

#include <QDesktopServices>

namespace {

ReplaceableHook<bool(const QUrl&)>& opener = *new ReplaceableHook<bool(const QUrl&)>;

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
    if (const UrlOpenerFunction installed = opener.Installed())
        return installed(url);
    return QDesktopServices::openUrl(url);
}

UrlOpenerFunction SetUrlOpener(UrlOpenerFunction replacement) {
    return opener.Replace(std::move(replacement));
}
