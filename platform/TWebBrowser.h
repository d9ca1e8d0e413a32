#pragma once

#include "HttpClient.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <thread>

// A headless browser control: a navigation posts its data to an address on a thread of its
// own and keeps the answer. Navigate returns at once; the control waits for a navigation still
// running before the next one starts and before it is destroyed.
class TWebBrowser {
public:
    TWebBrowser() = default;
    ~TWebBrowser();
    TWebBrowser(const TWebBrowser&) = delete;
    TWebBrowser& operator=(const TWebBrowser&) = delete;

    void Navigate(const QString& url, const QByteArray& postData, const QString& contentType);

    // Waits for the navigation under way, if any.
    void WaitUntilDone();
    // The answer of the last finished navigation (any status), and the error text of one that
    // received no answer (empty otherwise).
    RawHttpResponse Answer() const;
    QString Error() const;

private:
    void Run(const QString& url, const QByteArray& postData, const QString& contentType);

    std::thread navigation;
    mutable std::mutex mutex;
    RawHttpResponse answer;
    QString error;
};
