/*
 * Navigate starts Run on its own thread. Run posts the data through an HttpClient that follows
 * redirects, then stores the response or the exception's text under the mutex that Answer and
 * Error also take. WaitUntilDone joins that thread.
 */
#include "TWebBrowser.h"

#include "Exception.h"

TWebBrowser::~TWebBrowser() {
    WaitUntilDone();
}

void TWebBrowser::Navigate(const QString& url, const QByteArray& postData, const QString& contentType) {
    WaitUntilDone();
    navigation = std::thread([this, url, postData, contentType] { Run(url, postData, contentType); });
}

void TWebBrowser::WaitUntilDone() {
    if (navigation.joinable())
        navigation.join();
}

void TWebBrowser::Run(const QString& url, const QByteArray& postData, const QString& contentType) {
    RawHttpResponse result;
    QString failure;
    try {
        HttpClient client;
        client.SetHandleRedirects(true);
        client.SetRequestContentType(contentType);
        result = client.Transfer("POST", url, postData);
    } catch (const std::exception& caught) {
        failure = QString::fromUtf8(caught.what());
    }
    // Both fields are replaced together, so a navigation that failed leaves a default answer
    // beside its error text.
    std::lock_guard lock(mutex);
    answer = result;
    error = failure;
}

RawHttpResponse TWebBrowser::Answer() const {
    std::lock_guard lock(mutex);
    return answer;
}

QString TWebBrowser::Error() const {
    std::lock_guard lock(mutex);
    return error;
}
