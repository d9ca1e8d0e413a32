#include "functionWeb.h"

#include "Exception.h"
#include "HttpClient.h"
#include "TWebBrowser.h"

namespace {

RawHttpResponse Exchange(const QByteArray& method, const QString& scheme, const QString& host, const QString& path,
                         const QString& failureText) {
    try {
        HttpClient client;
        client.SetHandleRedirects(true);
        return client.Transfer(method, scheme + QStringLiteral("://") + host + path);
    } catch (const Exception& failure) {
        throw Exception(failureText + failure.Message);
    }
}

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

void GetInternetFile(const QString& host, const QString& path, QByteArray& stream, const QString& scheme) {
    stream.clear();
    stream = Exchange("GET", scheme, host, path, QStringLiteral("HttpOpenRequest failed. ")).Body;
}

void GetInternetFileHead(const QString& host, const QString& path, QByteArray& stream, const QString& scheme) {
    stream.clear();
    stream = Exchange("HEAD", scheme, host, path, QStringLiteral("HttpQueryInfo failed. ")).Headers;
}

void WebPostData(TWebBrowser& browser, const QString& address, const QString& body) {
    browser.Navigate(address, BodyBytes(body), QStringLiteral("application/x-www-form-urlencoded"));
}
