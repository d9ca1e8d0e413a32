#include "Exception.h"
#include "FailureMessage.h"
#include "HttpClient.h"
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
        server.Server().Get("/doc", [](const Request&, Response& response) {
            response.set_header("Last-Modified", "Tue, 05 Mar 2024 10:20:30 GMT");
            response.set_content(std::string(5000, 'x') + "end", "application/rss+xml");
        });
        server.Server().Get("/plain", [](const Request&, Response& response) {
            response.set_content("plain", "text/plain");
        });
        server.Server().Get("/missing", [](const Request&, Response& response) {
            response.status = 404;
            response.set_content("<html>not here</html>", "text/html");
        });
        server.Server().Get("/moved", [](const Request&, Response& response) {
            response.set_redirect("/plain");
        });
        server.Server().Get("/elsewhere", [](const Request&, Response& response) {
            response.set_redirect("file:///etc/passwd");
        });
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
    EXPECT_EQ(client.ResponseLastModified(), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC));
    EXPECT_TRUE(client.ResponseHeaders().startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(client.ResponseHeaders().contains("Last-Modified: Tue, 05 Mar 2024 10:20:30 GMT\r\n"));
}

TEST_F(HttpClientTest, HeadReadsHeadersOnly) {
    client.Head(server.Url("/doc"));
    EXPECT_EQ(client.ResponseCode(), 200);
    EXPECT_EQ(client.ResponseContentType(), "application/rss+xml");
    EXPECT_TRUE(client.ResponseLastModified().isValid());
    client.Head(server.Url("/plain"));
    EXPECT_FALSE(client.ResponseLastModified().isValid());
    EXPECT_EQ(server.Requests().back(), "HEAD /plain");
}

TEST_F(HttpClientTest, ErrorStatusRaisesWithTheAddress) {
    const QString url = server.Url("/missing");
    const QString message = FailureMessage([&] { client.Get(url); });
    EXPECT_TRUE(message.contains(url)) << message.toStdString();
    EXPECT_TRUE(message.contains("404")) << message.toStdString();
    EXPECT_TRUE(FailureMessage([&] { client.Head(url); }).contains("404"));
}

TEST_F(HttpClientTest, TransferKeepsTheBodyOfAnErrorStatus) {
    const RawHttpResponse response = client.Transfer("GET", server.Url("/missing"));
    EXPECT_EQ(response.StatusCode, 404);
    EXPECT_EQ(response.Body, "<html>not here</html>");
    EXPECT_TRUE(response.Headers.startsWith("HTTP/1.1 404"));
    EXPECT_TRUE(response.Headers.endsWith("\r\n\r\n"));
}

TEST_F(HttpClientTest, RefusedConnectionRaisesWithTheAddress) {
    const QString url = QStringLiteral("http://127.0.0.1:%1/feed").arg(LoopbackServer::ClosedPort());
    const QString message = FailureMessage([&] { client.Get(url); });
    EXPECT_TRUE(message.startsWith("GET " + url + " failed: ")) << message.toStdString();
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyWhenAsked) {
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
    EXPECT_THROW(client.Get(server.Url("/elsewhere")), Exception);
    EXPECT_THROW(client.Get(QStringLiteral("file:///etc/hostname")), Exception);
}

TEST(HttpClient, PostsMultipartForms) {
    LoopbackServer server;
    std::string received;
    server.Server().Post("/form", [&](const Request& request, Response& response) {
        received = request.get_file_value("version").content + "|" + request.get_file_value("upload").filename +
                   "|" + request.get_file_value("upload").content;
        response.set_content("ok", "text/plain");
    });
    server.Start();
    MultipartFormData form;
    form.AddFormField("version", "6.3.0.0");
    form.AddFile("upload", "notes.txt", "line one\r\nline two", "text/plain");
    HttpClient client;
    EXPECT_EQ(client.Post(server.Url("/form"), form), "ok");
    EXPECT_EQ(received, "6.3.0.0|notes.txt|line one\r\nline two");
    EXPECT_TRUE(client.RequestContentType().startsWith("multipart/form-data; boundary="));
}

TEST(HttpClient, AServerThatStopsSendingIsAbandoned) {
    LoopbackServer server;
    server.Server().Get("/slow", [&](const Request&, Response& response) {
        server.WaitUntilStopping(std::chrono::seconds(20));
        response.set_content("late", "text/plain");
    });
    server.Start();
    const TransferLimits saved = HttpClient::DefaultLimits();
    HttpClient::SetDefaultLimits({2000, 1});
    HttpClient stalled;
    HttpClient::SetDefaultLimits(saved);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(stalled.Get(server.Url("/slow")), Exception);
    HttpClient reading;
    reading.SetReadTimeout(1000);
    EXPECT_THROW(reading.Get(server.Url("/slow")), Exception);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

TEST(HttpClient, TlsCertificatesAreVerified) {
    LoopbackServer server(LoopbackServer::Transport::SelfSignedTls);
    server.Server().Get("/secure", [](const Request&, Response& response) {
        response.set_content("secret", "text/plain");
    });
    server.Start();
    HttpClient client;
    const QString message = FailureMessage([&] { client.Get(server.Url("/secure")); });
    EXPECT_TRUE(message.contains(server.Url("/secure"))) << message.toStdString();
    client.SetCaFile(server.CertificateFile());
    EXPECT_EQ(client.Get(server.Url("/secure")), "secret");
}

}  // namespace
