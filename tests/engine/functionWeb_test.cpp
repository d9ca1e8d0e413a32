#include "functionWeb.h"
#include "Exception.h"
#include "FailureMessage.h"
#include "LoopbackServer.h"
#include "TWebBrowser.h"

#include <gtest/gtest.h>

namespace {

using httplib::Request;
using httplib::Response;

// 400 lines of at least 14 bytes each, such as `<line n="0"/>` plus a newline, give more than
// 5,000 bytes. That is over the 1024 that the first test requires.
std::string LongBody() {
    std::string body;
    for (int line = 0; line < 400; ++line)
        body += "<line n=\"" + std::to_string(line) + "\"/>\n";
    return body;
}

class FunctionWebTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Server().Get(
            "/feed", [](const Request&, Response& response) { response.set_content(LongBody(), "application/xml"); });
        server.Server().Get("/empty", [](const Request&, Response& response) { response.set_content("", "text/xml"); });
        server.Server().Get("/missing", [](const Request&, Response& response) {
            response.status = 404;
            response.set_content("<html><body>Introuvable</body></html>", "text/html");
        });
        // Answers with a redirect to /feed, so fetching /moved must end with the long body.
        server.Server().Get("/moved", [](const Request&, Response& response) { response.set_redirect("/feed"); });
        server.Start();
        host = QStringLiteral("127.0.0.1:%1").arg(server.Port());
    }

    LoopbackServer server;
    QString host;
    // The stream starts out non-empty, so each test shows that a fetch replaces its content
    // instead of appending to it.
    QByteArray stream = "left over";
};

TEST_F(FunctionWebTest, GetInternetFileReplacesTheStreamWithTheWholeBody) {
    GetInternetFile(host, "/feed", stream);
    EXPECT_GT(stream.size(), 1024);
    EXPECT_EQ(stream.toStdString(), LongBody());
    GetInternetFile(host, "/moved", stream);
    EXPECT_EQ(stream.toStdString(), LongBody());
    // An empty body must leave the stream empty, with no trace of the earlier fetch.
    GetInternetFile(host, "/empty", stream);
    EXPECT_TRUE(stream.isEmpty());
}

TEST_F(FunctionWebTest, GetInternetFileKeepsTheBodyOfAnErrorPage) {
    // A 404 does not raise; the HTML body of the error page is returned as it stands.
    GetInternetFile(host, "/missing", stream);
    EXPECT_EQ(stream, "<html><body>Introuvable</body></html>");
}

TEST_F(FunctionWebTest, GetInternetFileRaisesWhenNoAnswerArrives) {
    // Nothing answers on this port, so the request must fail and leave the stream empty.
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(LoopbackServer::ClosedPort());
    EXPECT_TRUE(
        FailureMessage([&] { GetInternetFile(closed, "/feed", stream); }).startsWith("HttpOpenRequest failed. "));
    EXPECT_TRUE(stream.isEmpty());
    // No host at all.
    EXPECT_TRUE(FailureMessage([&] { GetInternetFile("", "", stream); }).startsWith("HttpOpenRequest failed. "));
}

// Asking for HTTPS from a plain HTTP server must fail. The server must log no request at all, so
// nothing was sent in the clear.
TEST_F(FunctionWebTest, AnHttpsAddressIsNeverFetchedInTheClear) {
    const QString message = FailureMessage([&] { GetInternetFile(host, "/feed", stream, TransferScheme::Https); });
    EXPECT_TRUE(message.startsWith("HttpOpenRequest failed. ")) << message.toStdString();
    EXPECT_TRUE(stream.isEmpty());
    EXPECT_TRUE(server.Requests().empty());
}

TEST(FunctionWeb, AnHttpsAddressIsFetchedOverVerifiedTls) {
    // With a self-signed certificate, certificate checking must reject the server, so the call
    // throws and leaves the stream empty.
    LoopbackServer server(LoopbackServer::Transport::SelfSignedTls);
    server.Server().Get("/feed",
                        [](const Request&, Response& response) { response.set_content("<rss/>", "text/xml"); });
    server.Start();
    QByteArray stream;
    EXPECT_THROW(
        GetInternetFile(QStringLiteral("127.0.0.1:%1").arg(server.Port()), "/feed", stream, TransferScheme::Https),
        Exception);
    EXPECT_TRUE(stream.isEmpty());
}

TEST_F(FunctionWebTest, GetInternetFileHeadWritesTheRawHeaders) {
    // HEAD returns the status line and the headers. They end with the blank line, and the server
    // logs the method and the path.
    GetInternetFileHead(host, "/feed", stream);
    EXPECT_TRUE(stream.startsWith("HTTP/1.1 200 OK\r\n")) << stream.toStdString();
    EXPECT_TRUE(stream.contains("Content-Type: application/xml\r\n"));
    EXPECT_TRUE(stream.endsWith("\r\n\r\n"));
    EXPECT_EQ(server.Requests().back(), "HEAD /feed");
    GetInternetFileHead(host, "/missing", stream);
    EXPECT_TRUE(stream.startsWith("HTTP/1.1 404"));
    // An empty host makes the header query fail with its own prefix.
    EXPECT_TRUE(FailureMessage([&] { GetInternetFileHead("", "/", stream); }).startsWith("HttpQueryInfo failed. "));
}

TEST(WebPostData, PostsTheFormBodyAndKeepsTheAnswer) {
    LoopbackServer server;
    std::string received;
    server.Server().Post("/submit", [&](const Request& request, Response& response) {
        received = request.get_header_value("Content-Type") + "|" + request.body;
        response.set_content("merci", "text/plain");
    });
    server.Start();
    TWebBrowser browser;
    // The body mixes escapes that are already written, %C3%A9, with raw é and €. The escapes must
    // pass through unchanged, é must arrive as the single byte E9, and € must arrive as %E2%82%AC.
    WebPostData(browser, server.Url("/submit"), QStringLiteral("nom=Zo%C3%A9&ville=\u00e9\u20ac"));
    // Blocks until the post finishes, so Answer and Error are read only once the reply is
    // complete.
    browser.WaitUntilDone();
    EXPECT_EQ(received, "application/x-www-form-urlencoded|nom=Zo%C3%A9&ville=\xE9%E2%82%AC");
    EXPECT_EQ(browser.Answer().StatusCode, 200);
    EXPECT_EQ(browser.Answer().Body, "merci");
    EXPECT_TRUE(browser.Error().isEmpty());
}

}  // namespace
