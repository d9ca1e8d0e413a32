/*
 * Both functions refuse anything that IsWebAddress rejects. OpenWebAddress then hands the trimmed
 * URL to the opener installed in the hook, or to QDesktopServices when none is installed.
 */
#include "UrlOpener.h"

#include "ReplaceableHook.h"

#include <QDesktopServices>

namespace {

ReplaceableHook<bool(const QUrl&)>& Opener() {
    // The hook is made with new and never deleted, so it is never destroyed.
    static auto& opener = *new ReplaceableHook<bool(const QUrl&)>;
    return opener;
}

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
    if (const UrlOpenerFunction installed = Opener().Current())
        return installed(url);
    return QDesktopServices::openUrl(url);
}

UrlOpenerFunction SetUrlOpener(UrlOpenerFunction replacement) {
    return Opener().Replace(std::move(replacement));
}
