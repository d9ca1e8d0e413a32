/*
 * Carries out HTTP and HTTPS requests through one reused libcurl easy handle per client. Each
 * request goes through Perform, which resets the handle, applies the client's settings, collects
 * the body and headers through callbacks, and stores the status, Last-Modified time and content
 * type in members. Head, Get and Post then call RaiseOnErrorStatus, which reads that stored
 * status, so it must follow a Perform. Transfer skips the check and returns whatever status
 * arrived. Settings such as the request content type stay on the client from one request to the
 * next.
 */
#include "HttpClient.h"

#include "Exception.h"
#include "InstallerSignature.h"
#include "MultipartFormData.h"

#include <QFileInfo>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// Bounds a redirect chain when redirects are followed; a chain longer than this fails the
// transfer.
constexpr long maximumRedirects = 15;

// libcurl's global state is set up once for the process, before the first handle, from any
// thread; it is never torn down, as other threads may still be transferring at exit.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // When this throws, call_once leaves the flag unset, so the next handle tries the setup
        // again.
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw Exception(QStringLiteral("The transfer library could not be initialised"));
    });
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

void Append(HeaderList& list, const QByteArray& line) {
    // curl_slist_append returns the list's head, or null on failure with the old list left
    // unchanged, which its owner still frees.
    curl_slist* extended = curl_slist_append(list.get(), line.constData());
    if (extended == nullptr)
        throw Exception(QStringLiteral("Out of memory while building the request headers"));
    // The list grew in place (or began): the owner keeps the first node.
    if (!list)
        list.reset(extended);
}

// The body as the transfer layer hands it over, already decoded, within its limit.
struct BodySink {
    QByteArray& body;
    qint64 limit;
    bool overLimit = false;
};

// Counts decoded bytes, so that a small compressed body cannot grow past the limit; a
// refusal makes the transfer layer abandon the transfer at once.
size_t AppendBody(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<BodySink*>(target);
    const size_t length = size * count;
    // Example: for a body of 900 bytes with capacity 1000, a chunk of 300 and a limit of 1500,
    // needed is 1200. That is over the capacity, so 1500 is reserved: the smaller of the limit and
    // max(1200, 2000).
    const qint64 needed = sink->body.size() + static_cast<qint64>(length);
    if (needed > sink->limit) {
        sink->overLimit = true;
        // Returning less than the length handed over makes libcurl stop with a write error;
        // overLimit lets Perform report the limit instead of that error.
        return 0;
    }
    // Grows as an append would, but never past the limit: a body at its limit holds no more
    // memory than the limit.
    if (needed > sink->body.capacity())
        sink->body.reserve(std::min(std::max(needed, 2 * sink->body.capacity()), sink->limit));
    sink->body.append(data, static_cast<qsizetype>(length));
    return length;
}

// Keeps only the header block of the last response of a redirect chain (or after a
// "100 Continue").
size_t AppendHeader(char* data, size_t size, size_t count, void* target) {
    auto* headers = static_cast<QByteArray*>(target);
    const size_t length = size * count;
    const QByteArrayView line(data, static_cast<qsizetype>(length));
    // A status line starts each response's header block, so the blocks of earlier responses are
    // dropped. Header lines arrive one per call, each with its CR LF.
    if (line.startsWith("HTTP/"))
        headers->clear();
    headers->append(line);
    return length;
}

QString ProgramFileName() {
    // The file name behind the /proc/self/exe link becomes the default user agent; when it cannot
    // be read the name is empty and Perform sends no agent.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).fileName();
}

}  // namespace

// Owner of the easy handle; the handle is reused so that connections stay open.
class HttpClient::Handle {
public:
    Handle() {
        InitialiseCurlOnce();
        curl.reset(curl_easy_init());
        if (!curl)
            throw Exception(QStringLiteral("No transfer handle could be made"));
    }
    CURL* Fresh() {
        // curl_easy_reset clears every option set by the previous request but keeps the handle's
        // open connections, so each Perform starts from libcurl's defaults.
        curl_easy_reset(curl.get());
        return curl.get();
    }

private:
    std::unique_ptr<CURL, CurlDeleter> curl;
};

TransferLimits TransferLimits::ForInstaller() {
    TransferLimits limits;
    limits.TotalTimeoutMilliseconds = 30 * 60 * 1000;
    limits.MaximumBodyBytes = InstallerMaximumBytes;
    return limits;
}

HttpClient::HttpClient() : handle(std::make_unique<Handle>()), userAgent(ProgramFileName()) {}

HttpClient::~HttpClient() = default;

void HttpClient::Head(const QString& url) {
    Perform("HEAD", url, nullptr);
    RaiseOnErrorStatus("HEAD", url);
}

void HttpClient::Head(const WebAddress& address) {
    const QString named = QString::fromLatin1(address.Encoded());
    Perform("HEAD", address, named, nullptr);
    RaiseOnErrorStatus("HEAD", named);
}

QByteArray HttpClient::Get(const QString& url) {
    QByteArray body = Perform("GET", url, nullptr).Body;
    RaiseOnErrorStatus("GET", url);
    return body;
}

QByteArray HttpClient::Post(const QString& url, const QByteArray& body) {
    QByteArray answer = Perform("POST", url, &body).Body;
    RaiseOnErrorStatus("POST", url);
    return answer;
}

QByteArray HttpClient::Post(const QString& url, const MultipartFormData& form) {
    // The content type stays set on the client after this call, so a later Post of plain bytes
    // sends it too.
    SetRequestContentType(form.RequestContentType());
    return Post(url, form.Body());
}

RawHttpResponse HttpClient::Transfer(const QByteArray& method, const QString& url, const QByteArray& body) {
    // GET and HEAD never send a body, even when one is given; any other method sends it, an empty
    // one included.
    return Perform(method, url, method == "GET" || method == "HEAD" ? nullptr : &body);
}

RawHttpResponse HttpClient::Transfer(const QByteArray& method, const WebAddress& address, const QByteArray& body) {
    return Perform(method, address, QString::fromLatin1(address.Encoded()),
                   method == "GET" || method == "HEAD" ? nullptr : &body);
}

void HttpClient::RaiseOnErrorStatus(const QByteArray& method, const QString& url) const {
    // Only statuses of 400 and above raise: a 3xx answer that was not followed, with redirects
    // off, returns normally.
    if (last.StatusCode >= 400)
        throw Exception(QStringLiteral("%1 %2 failed: The requested URL returned error: %3")
                            .arg(QString::fromLatin1(method), url)
                            .arg(last.StatusCode));
}

namespace {

// Settings that every transfer gets: the schemes allowed, the limits, redirects. A transfer
// decided to be https speaks only TLS, and is never led to plain HTTP by a redirect.
void SetCommonOptions(CURL* curl, TransferScheme scheme, bool redirects, const TransferLimits& limits,
                      int readTimeout) {
    const char* allowed = scheme == TransferScheme::Https ? "https" : "http,https";
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, allowed);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, allowed);
    // Timeouts then work without signals, as the client may run on any thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, redirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, maximumRedirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.ConnectTimeoutMilliseconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.TotalTimeoutMilliseconds));
    long stallSeconds = limits.StallTimeoutSeconds;
    // Example: a read timeout of 1500 ms rounds up to 2 seconds and replaces the stall limit of
    // 60; a read timeout of 0 leaves 60.
    if (readTimeout > 0)
        stallSeconds = std::min(stallSeconds, static_cast<long>((readTimeout + 999) / 1000));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(stallSeconds, 1L));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Asks for the document's time, which Perform then reads back as the Last-Modified date.
    curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);
    // libcurl requests compressed bodies and decodes them before AppendBody sees them, so the
    // limit counts decoded bytes.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
}

void SetMethod(CURL* curl, const QByteArray& method, const QByteArray* body) {
    if (method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        return;
    }
    if (body != nullptr) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The size is set before the data so that a body containing NUL bytes is sent whole.
        // libcurl does not copy the data, so the body must stay alive until the perform ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->constData());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    if (method != "GET" && method != "POST")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
}

}  // namespace

// Text that reads as no web address fails before any request.
RawHttpResponse HttpClient::Perform(const QByteArray& method, const QString& url, const QByteArray* body) {
    const auto address = WebAddress::Parse(url);
    if (!address)
        throw Exception(QStringLiteral("%1 %2 failed: not an http or https address with a host")
                            .arg(QString::fromLatin1(method), url));
    return Perform(method, *address, url, body);
}

RawHttpResponse HttpClient::Perform(const QByteArray& method, const WebAddress& address, const QString& url,
                                    const QByteArray* body) {
    CURL* curl = handle->Fresh();
    // The previous answer is cleared first, so after a failed transfer the accessors report no
    // status, no date and no type.
    last = RawHttpResponse{};
    lastModified = QDateTime();
    contentType.clear();

    const QByteArray agent = userAgent.toUtf8();
    const QByteArray caPath = caFile.toLocal8Bit();
    char errorText[CURL_ERROR_SIZE] = {};
    HeaderList headers;
    // An empty Expect header stops libcurl from waiting for "100 Continue" before it sends a body.
    Append(headers, "Expect:");
    if (body != nullptr && !requestContentType.isEmpty())
        Append(headers, "Content-Type: " + requestContentType.toUtf8());

    RawHttpResponse response;
    // libcurl holds the addresses of response, sink, headers and errorText; all of them stay in
    // scope until curl_easy_perform returns.
    BodySink sink{response.Body, limits.MaximumBodyBytes};
    SetCommonOptions(curl, address.Scheme(), handleRedirects, limits, readTimeout);
    SetMethod(curl, method, body);
    curl_easy_setopt(curl, CURLOPT_URL, address.Encoded().constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    if (!agent.isEmpty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
    if (!caPath.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caPath.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, AppendHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.Headers);

    const CURLcode result = curl_easy_perform(curl);
    // Checked before the result, because the refused write also turns the result into an error.
    if (sink.overLimit)
        throw Exception(QStringLiteral("%1 %2 failed: the body exceeds the limit of %3 bytes")
                            .arg(QString::fromLatin1(method), url)
                            .arg(limits.MaximumBodyBytes));
    if (result != CURLE_OK) {
        // The error buffer holds the detailed reason when libcurl filled it; otherwise the result
        // code's generic text is used.
        const QString reason = QString::fromUtf8(errorText[0] != '\0' ? errorText : curl_easy_strerror(result));
        throw Exception(QStringLiteral("%1 %2 failed: %3").arg(QString::fromLatin1(method), url, reason.trimmed()));
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.StatusCode = static_cast<int>(status);
    curl_off_t fileTime = -1;
    // A file time of -1 means no usable date was sent; any other value is seconds since the epoch.
    if (curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &fileTime) == CURLE_OK && fileTime >= 0)
        lastModified = QDateTime::fromSecsSinceEpoch(fileTime);
    const char* type = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
        contentType = QString::fromUtf8(type);
    // Stored only after a successful transfer, so ResponseCode and ResponseHeaders describe the
    // answer just returned.
    last = response;
    return response;
}
