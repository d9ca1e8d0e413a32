#include "PictureLoader.h"

#include <gtest/gtest.h>

#include "Exception.h"
#include "HostileAnswers.h"
#include "LoopbackServer.h"

namespace {

// A picture is fetched within the limits of a document: a server that sends without end
// cannot fill the notifier's memory.
TEST(PictureLoader, ThePictureFetchIsBoundedInSize) {
    LoopbackServer server;
    server.Server().Get("/picture.png", [](const httplib::Request&, httplib::Response& response) {
        AnswerAtLength(response, std::string(std::size_t{64} * 1024, 'p'), 64LL * 1024 * 1024, "image/png");
    });
    server.Start();
    EXPECT_THROW(PictureLoader::FetchWithHttpClient(server.Url("/picture.png")), Exception);
}

}  // namespace
