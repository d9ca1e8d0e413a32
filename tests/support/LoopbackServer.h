#pragma once

#include <httplib.h>

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A real HTTP (or HTTPS) server on 127.0.0.1 and an ephemeral port, run on its own thread.
// Register handlers on Server() first, then Start(). The destructor stops and joins it.
//
//   LoopbackServer server;
//   server.Server().Get("/feed", [](const httplib::Request&, httplib::Response& r) { ... });
//   server.Start();
//   client.Get(server.Url("/feed"));
class LoopbackServer {
public:
    enum class Transport { Plain, SelfSignedTls };

    explicit LoopbackServer(Transport transport = Transport::Plain);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& Server() { return *server; }
    void Start();

    int Port() const { return port; }
    // A port of 127.0.0.1 on which nothing listens any more (for refused connections).
    static int ClosedPort();
    // "http://127.0.0.1:<port>" (or https) followed by the path.
    QString Url(const std::string& path) const;
    // The PEM certificate of the TLS variant, usable as the client's CA file; empty when plain.
    QString CertificateFile() const { return certificateFile; }

    // "METHOD /path?query" of every request answered so far, in order.
    std::vector<std::string> Requests() const;
    void ClearRequests();

    // For handlers that play a server that stops sending: waits until the server is being
    // stopped or the time has passed. Returns true when stopping.
    bool WaitUntilStopping(std::chrono::milliseconds most);

private:
    QTemporaryDir folder;
    QString certificateFile;
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    int port = 0;
    bool tls = false;
    mutable std::mutex mutex;
    std::condition_variable stoppingChanged;
    bool stopping = false;
    std::vector<std::string> requests;
};

// Writes a self-signed certificate for 127.0.0.1 (also valid as its own authority) and its
// private key as PEM files.
void WriteSelfSignedCertificate(const QString& certificatePath, const QString& keyPath);
