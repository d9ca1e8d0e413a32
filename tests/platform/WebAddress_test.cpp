#include "WebAddress.h"

#include <gtest/gtest.h>

namespace {

// The one reading of an address: the scheme as a person reads it decides how it travels, and
// what is sent is that reading's address; an address that reads as no http or https address
// with a host is refused.
TEST(WebAddress, TheSchemeIsReadAsItLooksAndTheAddressSentIsTheOneRead) {
    struct Case {
        const char16_t* typed;
        const char* sent;  // nullptr: refused
        TransferScheme scheme = TransferScheme::Http;
    };
    constexpr auto Https = TransferScheme::Https;
    const Case cases[] = {
        {u"https://h/f", "https://h/f", Https},
        {u"HTTPS://h/f", "https://h/f", Https},
        {u" https://h/f", "https://h/f", Https},
        {u"\t\u3000https://h/f \r\n", "https://h/f", Https},
        {u"http://h:8080/f?next=https://o/", "http://h:8080/f?next=https://o/"},
        {u"http://h/mes flux/rss.xml?q=a b", "http://h/mes%20flux/rss.xml?q=a%20b"},
        {u"http://h/d%C3%A9j%C3%A0", "http://h/d%C3%A9j%C3%A0"},
        {u"http://h", "http://h"},
        // Another scheme names a web address fetched over HTTP, unless it stands before one.
        {u"feed://h:8080/f", "http://h:8080/f"},
        {u"Feed://h/f", "http://h/f"},
        {u"feed:https://h/f", "https://h/f", Https},
        {u"feed:http://h/f", "http://h/f"},
        {u"feed://https://h/f", "https://h/f", Https},
        {u"FEED://HTTP://h:8080/f", "http://h:8080/f"},
        {u"feed://\u200Bhttps://h/f", "https://h/f", Https},
        {u"feed://https:8443/f", nullptr},
        // Invisible characters, white space, compatibility forms and escapes in the scheme.
        {u"\u200Ehttps://h/f", "https://h/f", Https},
        {u"ht\u200Btps://h/f", "https://h/f", Https},
        {u"h\u00ADttps\u2060://h/f", "https://h/f", Https},
        {u"\u202E\u180Ehtt\uFEFFps://h/f", "https://h/f", Https},
        {u"\uFF48\uFF54\uFF54\uFF50\uFF53\uFF1A//h/f", "https://h/f", Https},
        {u"http\u017F://h/f", "https://h/f", Https},
        {u"https ://h/f", "https://h/f", Https},
        {u"h t t p s\t://h/f", "https://h/f", Https},
        {u"%68ttps://h/f", "https://h/f", Https},
        {u"%E2%80%8Bhttps://h/f", "https://h/f", Https},
        {u"h\u200Bttp://h/f", "http://h/f"},
        // Refused: no web address, no host, or a scheme that reads as none of ours.
        {u"", nullptr},
        {u"   ", nullptr},
        {u"h/f", nullptr},
        {u"localhost:8080/f", nullptr},
        {u"file:///etc/hostname", nullptr},
        {u"https:///f", nullptr},
        {u"mailto:a@h", nullptr},
        {u"feed:ftp://h/f", nullptr},
        {u"x https://h/f", nullptr},
        {u"\u202Esptth://h/f", nullptr},
        {u"feed\u200B://h/f", nullptr},
        {u"https:\u200B//h/f", nullptr},
        {u"https: //h/f", nullptr},
        {u"feed:https:\u200B//h/f", nullptr},
        {u"%2568ttps://h/f", nullptr},
    };
    for (const Case& test : cases) {
        const QString typed = QString::fromUtf16(test.typed);
        const auto address = WebAddress::Parse(typed);
        ASSERT_EQ(address.has_value(), test.sent != nullptr) << typed.toStdString();
        if (!address)
            continue;
        EXPECT_EQ(address->Encoded(), QByteArray(test.sent)) << typed.toStdString();
        EXPECT_EQ(address->Scheme(), test.scheme) << typed.toStdString();
    }
}

}  // namespace
