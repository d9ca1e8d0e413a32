#include "functionWeb.h"

#include "Exception.h"
#include "HttpClient.h"
#include "TWebBrowser.h"
#include "WebAddress.h"

namespace {

RawHttpResponse Exchange(HttpClient& client, const QByteArray& method, const WebAddress& address,
                         const QString& failureText) {
    try {
        return client.Transfer(method, address);
    } catch (const Exception& failure) {
        throw Exception(failureText + failure.Message);
    }
}

// Without a host the address would read the path's first folder as one ("file:///tmp/f"
// gives "http:///tmp/f"): it fails before the resolver is asked.
RawHttpResponse ExchangeWithOwnClient(const QByteArray& method, TransferScheme scheme, const QString& host,
                                      const QString& path, const QString& failureText) {
    if (host.isEmpty())
        throw Exception(failureText + QStringLiteral("The address names no host"));
    const auto address = WebAddress::Parse(SchemeName(scheme) + QStringLiteral("://") + host + path);
    if (!address)
        throw Exception(failureText + QStringLiteral("The address is no http or https address"));
    HttpClient client;
    client.SetHandleRedirects(true);
    return Exchange(client, method, *address, failureText);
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

RawHttpResponse GetInternetResponse(HttpClient& client, const WebAddress& address) {
    return Exchange(client, "GET", address, getFailure);
}

void GetInternetFile(const QString& host, const QString& path, QByteArray& stream, TransferScheme scheme) {
    stream.clear();
    stream = ExchangeWithOwnClient("GET", scheme, host, path, getFailure).Body;
}

void GetInternetFileHead(const QString& host, const QString& path, QByteArray& stream, TransferScheme scheme) {
    stream.clear();
    stream = ExchangeWithOwnClient("HEAD", scheme, host, path, QStringLiteral("HttpQueryInfo failed. ")).Headers;
}

void WebPostData(TWebBrowser& browser, const QString& address, const QString& body) {
    browser.Navigate(address, BodyBytes(body), QStringLiteral("application/x-www-form-urlencoded"));
}
