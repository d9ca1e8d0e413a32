#include "OutilAnalyseRSS.h"

#include "HttpClient.h"
#include "OutilHttp.h"
#include "StartUpCleanUp.h"
#include "TDataModule.h"

#include <QRegularExpression>

namespace {

// The temporary feed file: "rss", the unique name suffix (digits), ".xml".
const QString TempFilePrefix = QStringLiteral("rss");
const QString TempFileExtension = QStringLiteral(".xml");

// The store is released whatever state it is in; a failure of the close changes nothing
// for the analyser's owner.
void CloseStoreQuietly(TDataModuleBDD* store) {
    if (store == nullptr)
        return;
    try {
        store->CloseDatabase();
    } catch (const std::exception&) {
    }
}

}  // namespace

TAnalyseRSS::TAnalyseRSS(const QString& dataFolder)
    : TempFile(dataFolder + TempFilePrefix + QString::fromStdString(UniqueNameSuffix()) + TempFileExtension),
      DataFolder(dataFolder),
      HttpClient(std::make_unique<::HttpClient>()) {
    HttpClient->SetHandleRedirects(true);
    // No read limit of our own: the client's limits (stall, overall time, body size) still
    // bound every transfer.
    HttpClient->SetReadTimeout(0);
    Store = std::make_unique<TDataModuleBDD>(nullptr, DataFolder + QLatin1String(StoreFileName));
    try {
        Store->Init();
    } catch (...) {
        CloseStoreQuietly(Store.get());
        throw;
    }
}

TAnalyseRSS::~TAnalyseRSS() {
    HttpClient.reset();
    CloseStoreQuietly(Store.get());
    Store.reset();
}

void TAnalyseRSS::ClearNotifications() {
    Notifications.clear();
}

int TAnalyseRSS::GetNotificationCount() const {
    return static_cast<int>(Notifications.size());
}

TInfoNotification* TAnalyseRSS::GetNotification(int index) const {
    if (index < 0 || index >= GetNotificationCount())
        return nullptr;
    return Notifications[static_cast<std::size_t>(index)].get();
}

TNotificationList TAnalyseRSS::TakeNotifications() {
    TNotificationList taken = std::move(Notifications);
    Notifications.clear();
    return taken;
}

std::string GetUrlHost(const std::string& url) {
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return {};
    const std::size_t hostStart = schemeEnd + 3;
    const std::size_t slash = url.find('/', hostStart);
    if (slash == std::string::npos)
        return {};
    return url.substr(hostStart, slash - hostStart);
}

std::string GetUrlPath(const std::string& url) {
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return {};
    const std::size_t slash = url.find('/', schemeEnd + 3);
    // No "/" after the host gives no path: the host is empty then, so nothing is fetched.
    if (slash == std::string::npos || slash + 1 >= url.size())
        return {};
    return url.substr(slash);
}

void TAnalyseRSS::RemoveLeftOverTempFiles(const QString& dataFolder) {
    RemoveLeftOverFiles(dataFolder,
                        QRegularExpression(QRegularExpression::escape(TempFilePrefix) + QStringLiteral("[0-9]+") +
                                           QRegularExpression::escape(TempFileExtension)));
}
