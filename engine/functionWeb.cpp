#include "functionWeb.h"

#include "Exception.h"
#include "HttpClient.h"
#include "TWebBrowser.h"

namespace {

// Only https is worth its own transport; every other scheme ("feed", say) names a web address.
QString TransferScheme(const QString& scheme) {
    return scheme.compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0 ? QStringLiteral("https")
                                                                             : QStringLiteral("http");
}

RawHttpResponse Exchange(HttpClient& client, const QByteArray& method, const QString& scheme, const QString& host,
                         const QString& path, const QString& failureText) {
    try {
        return client.Transfer(method, TransferScheme(scheme) + QStringLiteral("://") + host + path);
    } catch (const Exception& failure) {
        throw Exception(failureText + failure.Message);
    }
}

RawHttpResponse ExchangeWithOwnClient(const QByteArray& method, const QString& scheme, const QString& host,
                                      const QString& path, const QString& failureText) {
    HttpClient client;
    client.SetHandleRedirects(true);
    return Exchange(client, method, scheme, host, path, failureText);
}

constexpr char getFailure[] = "HttpOpenRequest failed. ";

// Each character is one byte of the body: codes up to 255 as they are; a run of characters
// beyond is sent as its percent-encoded UTF-8 bytes, which the form encoding expects.
QByteArray BodyBytes(const QString& body) {
    QByteArray bytes;
    bytes.reserve(body.size());
    for (qsizetype index = 0; index < body.size();) {
        if (body[index].unicode() <= 0xFF) {
            bytes.append(static_cast<char>(body[index++].unicode()));
            continue;
        }
        qsizetype end = index;
        while (end < body.size() && body[end].unicode() > 0xFF)
            ++end;
        bytes.append(body.mid(index, end - index).toUtf8().toPercentEncoding());
        index = end;
    }
    return bytes;
}

}  // namespace

RawHttpResponse GetInternetResponse(HttpClient& client, const QString& host, const QString& path,
                                    const QString& scheme) {
    return Exchange(client, "GET", scheme, host, path, getFailure);
}

void GetInternetFile(const QString& host, const QString& path, QByteArray& stream, const QString& scheme) {
    stream.clear();
    stream = ExchangeWithOwnClient("GET", scheme, host, path, getFailure).Body;
}

void GetInternetFileHead(const QString& host, const QString& path, QByteArray& stream, const QString& scheme) {
    stream.clear();
    stream = ExchangeWithOwnClient("HEAD", scheme, host, path, QStringLiteral("HttpQueryInfo failed. ")).Headers;
}

void WebPostData(TWebBrowser& browser, const QString& address, const QString& body) {
    browser.Navigate(address, BodyBytes(body), QStringLiteral("application/x-www-form-urlencoded"));
}
