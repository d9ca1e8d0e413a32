#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

// How a transfer travels: over TLS, or over plain HTTP.
enum class TransferScheme { Http, Https };

// "http" or "https".
QString SchemeName(TransferScheme scheme);

// A web address read once from what a user typed or pasted; the reading decides how the
// address travels, and its encoded form is what the client sends.
//
// The scheme is read as a person reads it: the white space around the address and, within
// the scheme, white space and invisible format characters are set aside, compatibility forms
// (fullwidth letters and colon) are folded and percent-encoded letters decoded, in any letter
// case. So an address that reads as https is https, and goes over TLS or not at all.
// Another scheme written plainly ("feed://host/path") names a web address fetched over HTTP
// with its host, port and path; written before a whole http or https address
// ("feed:https://host/path", "feed://https://host/path"), it leaves that address as it is. A scheme that needed setting
// aside and still reads as none of these is refused, as is an address without a host.
// The rest of the address is sent percent-encoded as a browser sends what was typed.
class WebAddress {
public:
    // Nothing when the text does not read as an http or https address with a host.
    static std::optional<WebAddress> Parse(const QString& typed);

    TransferScheme Scheme() const { return scheme; }
    // The address as it is sent: ASCII, its scheme http or https.
    const QByteArray& Encoded() const { return encoded; }

private:
    static std::optional<WebAddress> FromParts(TransferScheme scheme, QStringView afterScheme);
    WebAddress(TransferScheme scheme, QByteArray encoded) : scheme(scheme), encoded(std::move(encoded)) {}

    TransferScheme scheme;
    QByteArray encoded;
};
