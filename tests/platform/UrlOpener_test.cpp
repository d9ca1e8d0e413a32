/*
 * Tests that IsWebAddress and OpenWebAddress agree on which addresses count, and that only those
 * reach the opener. Addresses that count are http or https ones with a host, in any letter case
 * and with surrounding blanks. The opener is replaced through SetUrlOpener by a lambda that
 * records each URL it is given, so no desktop handler runs.
 */
#include "UrlOpener.h"

#include "ReplaceableHook.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

TEST(UrlOpener, OnlyWebAddressesAreHandedToTheDesktop) {
    const struct {
        QString address;
        bool opened;
    } cases[] = {
        {"https://www.example.org/article?id=3&x=%C3%A9", true},
        {"http://example.org/", true},
        {"HTTPS://EXAMPLE.ORG/A", true},
        {"  https://example.org/with-spaces-around  ", true},
        {"file:///etc/passwd", false},
        {"/home/ann/document.pdf", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/file", false},
        {"mailto:ann@example.org", false},
        {"smb://server/share", false},
        {"https://", false},
        {"http:relative/path", false},
        {"Update", false},
        {"", false},
    };
    QList<QUrl> opened;
    const ScopedReplacement opener(SetUrlOpener, [&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    for (const auto& test : cases) {
        // Cleared for each case, so the size check counts only calls made for this address.
        opened.clear();
        EXPECT_EQ(IsWebAddress(test.address), test.opened) << test.address.toStdString();
        EXPECT_EQ(OpenWebAddress(test.address), test.opened) << test.address.toStdString();
        EXPECT_EQ(opened.size(), test.opened ? 1 : 0) << test.address.toStdString();
    }
}

TEST(UrlOpener, OpenerFailureIsReported) {
    // An opener that returns false makes OpenWebAddress return false even for a valid address.
    const ScopedReplacement opener(SetUrlOpener, [](const QUrl&) { return false; });
    EXPECT_FALSE(OpenWebAddress("https://example.org/"));
}

}  // namespace
