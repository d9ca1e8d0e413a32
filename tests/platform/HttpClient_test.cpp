/*
 * Tests HttpClient against LoopbackServer, a local httplib server whose handlers are registered
 * before Start. It covers whole bodies and headers, HEAD, error statuses and failure messages, and
 * redirects that are off by default and may lead only to web addresses. It also covers how typed
 * addresses are accepted and encoded, multipart posts, timeouts, TLS certificate checks, and the
 * bounds on decoded size and time. FailureMessage runs a call and yields the failure text the
 * tests inspect.
 */
#include "HttpClient.h"
#include "Compression.h"
#include "Exception.h"
#include "FailureMessage.h"
#include "HostileAnswers.h"
#include "LoopbackServer.h"
#include "MultipartFormData.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using httplib::Request;
using httplib::Response;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The body is 5000 x's plus end, 5003 bytes, so a body read only in part would miss the
        // checked tail. The fixed Last-Modified gives an exact date to compare.
        server.Server().Get("/doc", [](const Request&, Response& response) {
            response.set_header("Last-Modified", "Tue, 05 Mar 2024 10:20:30 GMT");
            response.set_content(std::string(5000, 'x') + "end", "application/rss+xml");
        });
        server.Server().Get("/plain",
                            [](const Request&, Response& response) { response.set_content("plain", "text/plain"); });
        server.Server().Get("/missing", [](const Request&, Response& response) {
            response.status = 404;
            response.set_content("<html>not here</html>", "text/html");
        });
        // A 302 to a page on the same server, while /elsewhere redirects to a file address the
        // client must refuse.
        server.Server().Get("/moved", [](const Request&, Response& response) { response.set_redirect("/plain"); });
        server.Server().Get("/elsewhere",
                            [](const Request&, Response& response) { response.set_redirect("file:///etc/passwd"); });
        server.Start();
    }

    LoopbackServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, GetReturnsTheWholeBodyWithItsHeaders) {
    const QByteArray body = client.Get(server.Url("/doc"));
    EXPECT_EQ(body.size(), 5003);
    EXPECT_TRUE(body.endsWith("end"));
    EXPECT_EQ(client.ResponseCode(), 200);
    EXPECT_EQ(client.ResponseContentType(), "application/rss+xml");
    // The GMT date of the header is read as a UTC QDateTime.
    EXPECT_EQ(client.ResponseLastModified(), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC));
    EXPECT_TRUE(client.ResponseHeaders().startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(client.ResponseHeaders().contains("Last-Modified: Tue, 05 Mar 2024 10:20:30 GMT\r\n"));
}

TEST_F(HttpClientTest, HeadReadsHeadersOnly) {
    client.Head(server.Url("/doc"));
    EXPECT_EQ(client.ResponseCode(), 200);
    EXPECT_EQ(client.ResponseContentType(), "application/rss+xml");
    EXPECT_TRUE(client.ResponseLastModified().isValid());
    // A second HEAD on a page without Last-Modified must clear the earlier date rather than keep
    // it.
    client.Head(server.Url("/plain"));
    EXPECT_FALSE(client.ResponseLastModified().isValid());
    // The last recorded request shows that HEAD itself was sent.
    EXPECT_EQ(server.Requests().back(), "HEAD /plain");
}

TEST_F(HttpClientTest, ErrorStatusRaisesWithTheAddress) {
    const QString url = server.Url("/missing");
    // The message of a 404 must name the address and the status, for Get and Head alike.
    const QString message = FailureMessage([&] { client.Get(url); });
    EXPECT_TRUE(message.contains(url)) << message.toStdString();
    EXPECT_TRUE(message.contains("404")) << message.toStdString();
    EXPECT_TRUE(FailureMessage([&] { client.Head(url); }).contains("404"));
}

TEST_F(HttpClientTest, TransferKeepsTheBodyOfAnErrorStatus) {
    // Transfer returns an error status as data instead of raising, with headers ending at the
    // blank line.
    const RawHttpResponse response = client.Transfer("GET", server.Url("/missing"));
    EXPECT_EQ(response.StatusCode, 404);
    EXPECT_EQ(response.Body, "<html>not here</html>");
    EXPECT_TRUE(response.Headers.startsWith("HTTP/1.1 404"));
    EXPECT_TRUE(response.Headers.endsWith("\r\n\r\n"));
}

TEST_F(HttpClientTest, RefusedConnectionRaisesWithTheAddress) {
    // Nothing listens on ClosedPort, so the connection is refused. The message must begin with the
    // method, the address and failed:.
    const QString url = QStringLiteral("http://127.0.0.1:%1/feed").arg(LoopbackServer::ClosedPort());
    const QString message = FailureMessage([&] { client.Get(url); });
    EXPECT_TRUE(message.startsWith("GET " + url + " failed: ")) << message.toStdString();
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyWhenAsked) {
    // By default the 302 comes back as is, with an empty body. Once redirects are handled, every
    // response field describes the final page.
    EXPECT_TRUE(client.Get(server.Url("/moved")).isEmpty());
    EXPECT_EQ(client.ResponseCode(), 302);
    client.SetHandleRedirects(true);
    EXPECT_EQ(client.Get(server.Url("/moved")), "plain");
    EXPECT_EQ(client.ResponseCode(), 200);
    EXPECT_EQ(client.ResponseContentType(), "text/plain");
    EXPECT_TRUE(client.ResponseHeaders().startsWith("HTTP/1.1 200"));
}

TEST_F(HttpClientTest, RedirectsLeadOnlyToWebAddresses) {
    client.SetHandleRedirects(true);
    // A redirect to a file address and a file address given directly both throw.
    EXPECT_THROW(client.Get(server.Url("/elsewhere")), Exception);
    EXPECT_THROW(client.Get(QStringLiteral("file:///etc/hostname")), Exception);
}

// The client sends what its one reading of the address decided (WebAddress_test holds the
// reading's table): an address that reads as https is sent over TLS or not at all, and text
// that reads as no web address is refused before any request.
TEST_F(HttpClientTest, AnHttpsAddressIsSentOverTlsOrNotAtAll) {
    const QString authority = QStringLiteral("127.0.0.1:%1").arg(server.Port());
    for (const QString& typed :
         {" https://" + authority + "/plain", "\tHTTPS://" + authority + "/plain\n",
          QStringLiteral("\u200Bhttps://") + authority + "/plain", "feed:https://" + authority + "/plain",
          "x https://" + authority + "/plain", QStringLiteral("file:///etc/hostname")})
        EXPECT_THROW(client.Get(typed), Exception) << typed.toStdString();
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(client.Get("feed://" + authority + "/plain"), "plain");
}

TEST(HttpClient, PostsMultipartForms) {
    LoopbackServer server;
    std::string received;
    // Joins the field, the file name and the file content with |, so one comparison checks all
    // three, including the CRLF inside the file.
    server.Server().Post("/form", [&](const Request& request, Response& response) {
        received = request.get_file_value("version").content + "|" + request.get_file_value("upload").filename + "|" +
                   request.get_file_value("upload").content;
        response.set_content("ok", "text/plain");
    });
    server.Start();
    MultipartFormData form;
    form.AddFormField("version", "6.3.0.0");
    form.AddFile("upload", "notes.txt", "line one\r\nline two", "text/plain");
    HttpClient client;
    EXPECT_EQ(client.Post(server.Url("/form"), form), "ok");
    EXPECT_EQ(received, "6.3.0.0|notes.txt|line one\r\nline two");
    // The boundary is chosen by the form, so only the prefix is compared.
    EXPECT_TRUE(client.RequestContentType().startsWith("multipart/form-data; boundary="));
}

TEST(HttpClient, AServerThatStopsSendingIsAbandoned) {
    LoopbackServer server;
    // The handler holds its answer for up to 20 s, or until the server stops, so only the client's
    // limits can end the request sooner.
    server.Server().Get("/slow", [&](const Request&, Response& response) {
        server.WaitUntilStopping(std::chrono::seconds(20));
        response.set_content("late", "text/plain");
    });
    server.Start();
    // One client is bounded by SetLimits and one by a 1000 ms read timeout. Both must throw, and
    // together they must take under 15 s.
    HttpClient stalled;
    stalled.SetLimits({2000, 1});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(stalled.Get(server.Url("/slow")), Exception);
    HttpClient reading;
    reading.SetReadTimeout(1000);
    EXPECT_THROW(reading.Get(server.Url("/slow")), Exception);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

TEST(HttpClient, TlsCertificatesAreVerified) {
    LoopbackServer server(LoopbackServer::Transport::SelfSignedTls);
    server.Server().Get("/secure",
                        [](const Request&, Response& response) { response.set_content("secret", "text/plain"); });
    server.Start();
    HttpClient client;
    // Without its certificate, the self-signed server is rejected and the message names the
    // address. With SetCaFile pointing at that certificate, the same request succeeds.
    const QString message = FailureMessage([&] { client.Get(server.Url("/secure")); });
    EXPECT_TRUE(message.contains(server.Url("/secure"))) << message.toStdString();
    client.SetCaFile(server.CertificateFile());
    EXPECT_EQ(client.Get(server.Url("/secure")), "secret");
}

// Every transfer is bounded in decoded size and in overall time, whatever the server sends.
class BoundedTransferTest : public ::testing::Test {
protected:
    // One MiB, used as the body limit and as the boundary: exactly this many decoded bytes pass,
    // and one more fails.
    static constexpr qint64 limit = qint64{1024} * 1024;

    void SetUp() override {
        server.Server().Get(R"(/sized/(\d+))", [](const Request& request, Response& response) {
            response.set_content(std::string(std::stoul(request.matches[1].str()), 'x'), "application/octet-stream");
        });
        server.Server().Get("/endless", [](const Request&, Response& response) {
            // Registers AnswerAtLength with a 64 KiB chunk and a length of 64 MiB, far past the
            // limit.
            AnswerAtLength(response, std::string(std::size_t{64} * 1024, 'e'), 64LL * 1024 * 1024,
                           "application/octet-stream");
        });
        // Runs of z compress to far less than the limit, so only a check on the decoded size can
        // refuse the over-limit bodies.
        server.Server().Get(R"(/(gzip|deflate)/(\d+))", [](const Request& request, Response& response) {
            const QByteArray decoded(std::stoi(request.matches[2].str()), 'z');
            const QByteArray body = request.matches[1] == "gzip" ? Gzip(decoded) : Deflate(decoded);
            response.set_header("Content-Encoding", request.matches[1].str());
            response.set_content(body.toStdString(), "application/octet-stream");
        });
        server.Server().Get("/trickle", [this](const Request&, Response& response) {
            AnswerTrickling(server, response, std::string(40, 't'));
        });
        // Echoes the client's Accept-Encoding, so the test can see which encodings it offers.
        server.Server().Get("/encodings", [](const Request& request, Response& response) {
            response.set_content(request.get_header_value("Accept-Encoding"), "application/octet-stream");
        });
        server.Start();
        TransferLimits limits;
        limits.ConnectTimeoutMilliseconds = 2000;
        // The total limit of 1500 ms is shorter than two stall periods of 1 s.
        limits.StallTimeoutSeconds = 1;
        limits.TotalTimeoutMilliseconds = 1500;
        limits.MaximumBodyBytes = limit;
        client.SetLimits(limits);
    }

    LoopbackServer server;
    HttpClient client;
};

TEST_F(BoundedTransferTest, BodiesAreCappedOnTheirDecodedSize) {
    const std::string atLimit = std::to_string(limit);
    const std::string overLimit = std::to_string(limit + 1);
    struct Case {
        std::string path;
        qint64 decodedSize;  // -1: the transfer fails
    };
    const Case cases[] = {
        {"/sized/" + atLimit, limit},  {"/sized/" + overLimit, -1}, {"/endless", -1},
        {"/gzip/" + atLimit, limit},   {"/gzip/" + overLimit, -1},  {"/deflate/" + atLimit, limit},
        {"/deflate/" + overLimit, -1},
    };
    for (const Case& test : cases) {
        const QString url = server.Url(test.path);
        // A negative decodedSize marks a transfer that must fail with a message naming the address
        // and containing limit.
        if (test.decodedSize < 0) {
            const QString message = FailureMessage([&] { client.Get(url); });
            EXPECT_TRUE(message.contains(url) && message.contains("limit"))
                << test.path << ": " << message.toStdString();
        } else {
            EXPECT_EQ(client.Get(url).size(), test.decodedSize) << test.path;
        }
    }
    // The client offers exactly gzip and deflate, in that order.
    EXPECT_EQ(client.Get(server.Url("/encodings")), "gzip, deflate");
}

TEST_F(BoundedTransferTest, ATricklingServerIsAbandonedAtTheTimeLimit) {
    const QString message = FailureMessage([&] { client.Get(server.Url("/trickle")); });
    EXPECT_TRUE(message.contains("timed out")) << message.toStdString();
}

TEST(HttpClient, ATransferBegunOnHttpsIsRedirectedToHttpsOnly) {
    LoopbackServer plain;
    plain.Server().Get("/doc", [](const Request&, Response& response) { response.set_content("clear", "text/plain"); });
    plain.Start();
    LoopbackServer secure(LoopbackServer::Transport::SelfSignedTls);
    secure.Server().Get("/doc",
                        [](const Request&, Response& response) { response.set_content("secret", "text/plain"); });
    secure.Server().Get("/to-secure", [](const Request&, Response& response) { response.set_redirect("/doc"); });
    // The plain address is built before the handler that redirects to it, and the lambda captures
    // it by reference.
    const std::string plainUrl = plain.Url("/doc").toStdString();
    secure.Server().Get("/to-plain", [&](const Request&, Response& response) { response.set_redirect(plainUrl); });
    secure.Start();
    HttpClient client;
    client.SetCaFile(secure.CertificateFile());
    client.SetHandleRedirects(true);
    // A redirect within the TLS server is followed. A redirect to the plain server throws, and the
    // plain server sees no request.
    EXPECT_EQ(client.Get(secure.Url("/to-secure")), "secret");
    EXPECT_THROW(client.Get(secure.Url("/to-plain")), Exception);
    EXPECT_TRUE(plain.Requests().empty());
}

TEST(HttpClient, AddressesAreEncodedAsABrowserDoes) {
    LoopbackServer server;
    // Answers with the request target as received, so each case compares the encoded path and
    // query.
    server.Server().Get(R"(/.*)", [](const Request& request, Response& response) {
        response.set_content(request.target, "text/plain");
    });
    server.Start();
    struct Case {
        QString typed;
        const char* sent;
    };
    // Spaces and accented letters are percent-encoded, the letters as UTF-8 (é as C3 A9). An
    // existing %20 is kept, while a lone % becomes %25. Braces and | are encoded, while & and =
    // are kept.
    const Case cases[] = {
        {QStringLiteral("/rss.xml?q=a b"), "/rss.xml?q=a%20b"},
        {QStringLiteral("/dossier des flux/rss.xml"), "/dossier%20des%20flux/rss.xml"},
        {QStringLiteral("/caf\u00e9?ville=Orl\u00e9ans"), "/caf%C3%A9?ville=Orl%C3%A9ans"},
        {QStringLiteral("/d\u00e9j\u00e0%20vu"), "/d%C3%A9j%C3%A0%20vu"},
        {QStringLiteral("/100%?a=1&b=2"), "/100%25?a=1&b=2"},
        {QStringLiteral("/rss.xml?a={b}|c"), "/rss.xml?a=%7Bb%7D%7Cc"},
    };
    HttpClient client;
    for (const Case& test : cases)
        EXPECT_EQ(client.Get(server.Url(test.typed.toStdString())), test.sent) << test.typed.toStdString();
    // Spaces around the whole address are trimmed before the request is made.
    EXPECT_EQ(client.Get(QStringLiteral("  ") + server.Url("/padded") + QStringLiteral(" ")), "/padded");
}

}  // namespace
