#pragma once

#include "WebAddress.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

class MultipartFormData;

// Limits that bound every transfer, whatever a caller asks for: a server that accepts no
// connection, stops sending, trickles or sends without end must never hold a worker for good
// nor fill its memory. The defaults suit a document or a picture.
struct TransferLimits {
    int ConnectTimeoutMilliseconds = 30000;
    // A transfer slower than one byte per second for this long is abandoned.
    int StallTimeoutSeconds = 60;
    // The whole transfer, redirects included, well under the poll period.
    int TotalTimeoutMilliseconds = 2 * 60 * 1000;
    // Bytes of the body once decoded (gzip or deflate); a longer body fails the transfer.
    qint64 MaximumBodyBytes = qint64{32} * 1024 * 1024;

    // For an update installer: room for a real one, and time for a slow line.
    static TransferLimits ForInstaller();
};

// One answer of the raw transfer: whatever status the server gave.
struct RawHttpResponse {
    int StatusCode = 0;
    // The status line and header lines of the last response, each ended by CR LF.
    QByteArray Headers;
    QByteArray Body;
};

// An HTTP and HTTPS client over libcurl. One object serves one thread; it keeps its
// connection open between requests to the same server. TLS certificates are always verified.
// An address is read once (WebAddress): that reading decides whether the transfer speaks TLS
// only, and its address is what is sent; text that reads as no web address is refused before
// any request. Every transfer keeps within the client's limits (TransferLimits). Failures
// (transport errors, a limit passed and answers with a status of 400 or more) raise Exception
// with a message that names the address and the reason.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Follows redirects when true, to http and https addresses only, and to https only from
    // a transfer begun on https. Off by default.
    void SetHandleRedirects(bool value) { handleRedirects = value; }
    bool HandleRedirects() const { return handleRedirects; }
    // Longest wait for data, in milliseconds; 0 = no limit of the caller's own (the stall
    // limit still applies).
    void SetReadTimeout(int milliseconds) { readTimeout = milliseconds; }
    int ReadTimeout() const { return readTimeout; }
    // Content type sent with the body of a POST.
    void SetRequestContentType(const QString& value) { requestContentType = value; }
    QString RequestContentType() const { return requestContentType; }
    void SetUserAgent(const QString& value) { userAgent = value; }
    // Certificate authorities in one PEM file, trusted in place of the system's (tests).
    void SetCaFile(const QString& path) { caFile = path; }
    // The bounds of this client's transfers (TransferLimits' defaults unless set).
    void SetLimits(const TransferLimits& value) { limits = value; }
    const TransferLimits& Limits() const { return limits; }

    // The text forms read the address first (WebAddress::Parse); the forms given a reading
    // send it as it is.
    void Head(const QString& url);
    void Head(const WebAddress& address);
    QByteArray Get(const QString& url);
    // Sends the body with the request content type; see also the multipart form below.
    QByteArray Post(const QString& url, const QByteArray& body);
    // Sets the request content type to the form's and posts the form.
    QByteArray Post(const QString& url, const MultipartFormData& form);

    // A request whose answer is returned whatever its status; raises only when no answer
    // arrives. Follows the redirect setting of the client.
    RawHttpResponse Transfer(const QByteArray& method, const QString& url, const QByteArray& body = {});
    RawHttpResponse Transfer(const QByteArray& method, const WebAddress& address, const QByteArray& body = {});

    // The last answer: status code (0 before any), Last-Modified as a date-time (invalid when
    // absent), content type (empty when absent), raw header text.
    int ResponseCode() const { return last.StatusCode; }
    QDateTime ResponseLastModified() const { return lastModified; }
    QString ResponseContentType() const { return contentType; }
    QByteArray ResponseHeaders() const { return last.Headers; }

private:
    class Handle;
    // named: the address as failure messages name it.
    RawHttpResponse Perform(const QByteArray& method, const WebAddress& address, const QString& named,
                            const QByteArray* body);
    RawHttpResponse Perform(const QByteArray& method, const QString& url, const QByteArray* body);
    void RaiseOnErrorStatus(const QByteArray& method, const QString& url) const;

    std::unique_ptr<Handle> handle;
    bool handleRedirects = false;
    int readTimeout = 0;
    QString requestContentType;
    QString userAgent;
    QString caFile;
    TransferLimits limits;
    RawHttpResponse last;
    QDateTime lastModified;
    QString contentType;
};
