#include "LoopbackServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

// These deleters release the file, key and certificate on every path, throws included.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

// Builds the extension from its text form with the certificate as its own issuer, appends it at
// the end of the list, then frees the built one.
void AddExtension(X509* certificate, int id, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
    if (extension == nullptr)
        throw std::runtime_error("certificate extension refused");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// The PEM writers return 1 on success; any other result, or a file that cannot be opened, throws
// an error naming the path.
void WritePem(const QString& path, const std::function<int(FILE*)>& write) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.toLocal8Bit().constData(), "wb"));
    if (!file || write(file.get()) != 1)
        throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace

void WriteSelfSignedCertificate(const QString& certificatePath, const QString& keyPath) {
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("prime256v1"));
    std::unique_ptr<X509, CertificateFree> certificate(X509_new());
    if (!key || !certificate)
        throw std::runtime_error("cannot make a key or certificate");
    X509* cert = certificate.get();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key.get());
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer equals subject, and with CA:TRUE the same file can serve as the client's CA file.
    X509_set_issuer_name(cert, name);
    AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, NID_subject_key_identifier, "hash");
    // The IP entry lets a client that checks the host name accept 127.0.0.1.
    AddExtension(cert, NID_subject_alt_name, "IP:127.0.0.1");
    if (X509_sign(cert, key.get(), EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign the certificate");
    WritePem(certificatePath, [&](FILE* file) { return PEM_write_X509(file, cert); });
    WritePem(keyPath,
             [&](FILE* file) { return PEM_write_PrivateKey(file, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
}

LoopbackServer::LoopbackServer(Transport transport) : tls(transport == Transport::SelfSignedTls) {
    if (tls) {
        certificateFile = folder.filePath(QStringLiteral("server.pem"));
        const QString keyFile = folder.filePath(QStringLiteral("server.key"));
        WriteSelfSignedCertificate(certificateFile, keyFile);
        server = std::make_unique<httplib::SSLServer>(certificateFile.toLocal8Bit().constData(),
                                                      keyFile.toLocal8Bit().constData());
    } else {
        server = std::make_unique<httplib::Server>();
    }
    // A client that keeps its connection open must not delay the stop for long.
    server->set_keep_alive_timeout(1);
    // Recorded before the handler runs, so that a client that has its answer finds it listed.
    server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        // For example, GET /feed with a=1 and b=2 is logged as "GET /feed?a=1&b=2", and without
        // parameters just as "GET /feed".
        std::string line = request.method + " " + request.path;
        std::string query;
        for (const auto& [name, value] : request.params)
            query += (query.empty() ? "?" : "&") + name + "=" + value;
        std::lock_guard lock(mutex);
        requests.push_back(line + query);
        // Unhandled lets routing go on to the handler registered for the path.
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

// The flag is set under the lock before the notify, so a handler in WaitUntilStopping either sees
// it or is woken, and it returns before the stop and the join.
LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    stoppingChanged.notify_all();
    server->stop();
    if (listener.joinable())
        listener.join();
}

void LoopbackServer::Start() {
    // A negative result means no port could be bound.
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0)
        throw std::runtime_error("the loopback server cannot bind");
    // The socket listens from here on: connections made before the thread runs wait in the backlog.
    listener = std::thread([this] { server->listen_after_bind(); });
    // A stop before the loop has begun would be lost and the join would wait for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The probe is destroyed on return, which closes the port it bound.
int LoopbackServer::ClosedPort() {
    LoopbackServer probe;
    probe.Start();
    return probe.Port();
}

QString LoopbackServer::Url(const std::string& path) const {
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port)
        .arg(QString::fromStdString(path));
}

std::vector<std::string> LoopbackServer::Requests() const {
    std::lock_guard lock(mutex);
    return requests;
}

void LoopbackServer::ClearRequests() {
    std::lock_guard lock(mutex);
    requests.clear();
}

bool LoopbackServer::WaitUntilStopping(std::chrono::milliseconds most) {
    std::unique_lock lock(mutex);
    // The predicate covers spurious wakeups; false means the time ran out with the flag still
    // unset.
    return stoppingChanged.wait_for(lock, most, [this] { return stopping; });
}
