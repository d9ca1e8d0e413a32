#include "PictureLoader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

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

QByteArray PictureBytes(const QSize& size, const char* format) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// A picture is fitted to the box's width, or into the box whole when it would be too tall,
// larger or smaller than the box, whatever its format.
TEST(PictureLoader, DecodesThePictureAtItsFittedSize) {
    const QSize box(270, 206);
    struct Case {
        QSize picture;
        QSize fitted;
    };
    const Case cases[] = {
        {{2700, 1000}, {270, 100}},
        {{3000, 2000}, {270, 180}},
        {{2000, 3000}, {137, 206}},
        {{54, 20}, {270, 100}},
        {{270, 206}, {270, 206}},
        {{1000, 1000}, {206, 206}},
        // 206.25 high at the box's width: rounds to the box's height, so it fits the width.
        {{1080, 825}, {270, 206}},
        // 206.5 high: rounds above the box, so it is fitted into the box whole.
        {{540, 413}, {269, 206}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PictureLoader::FittedSize(c.picture, box), c.fitted)
            << c.picture.width() << "x" << c.picture.height();
        for (const char* format : {"JPEG", "PNG", "BMP"}) {
            const QImage decoded = PictureLoader::DecodeFitted(PictureBytes(c.picture, format), box);
            EXPECT_EQ(decoded.size(), c.fitted) << format << " " << c.picture.width() << "x" << c.picture.height();
        }
    }
    EXPECT_TRUE(PictureLoader::DecodeFitted("<html>no</html>", box).isNull());
}

// Sizes that a picture's header may announce, too large to be made here: far taller than wide,
// the height at the box's width passes what an int holds.
TEST(PictureLoader, FitsAPictureOfAnyAnnouncedSize) {
    const QSize box(270, 206);
    const struct {
        QSize picture;
        QSize fitted;
    } cases[] = {
        {{1, 7'953'643}, {1, 206}},        // just below int at the box's width, still too tall
        {{1, 7'953'644}, {1, 206}},        // just past it
        {{280, 2'147'483'647}, {1, 206}},  // the tallest
        {{2'147'483'647, 2'147'483'647}, {206, 206}},
        {{2'147'483'647, 1}, {270, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureLoader::FittedSize(c.picture, box), c.fitted)
            << c.picture.width() << "x" << c.picture.height();
}

}  // namespace
