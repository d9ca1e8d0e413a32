#include "WebAddress.h"

#include <QUrl>

namespace {

// What a reader does not see in a scheme: white space and format characters (direction marks
// and overrides, zero-width spaces and joiners, the soft hyphen, the byte-order mark...).
bool IsSetAside(char32_t character) {
    return QChar::isSpace(character) || QChar::category(character) == QChar::Other_Format;
}

// Text as it reads: without what is set aside, compatibility forms folded, in lower case.
QString Readable(const QString& text) {
    QString kept;
    for (const char32_t character : text.toUcs4())
        if (!IsSetAside(character))
            kept.append(QString::fromUcs4(&character, 1));
    return kept.normalized(QString::NormalizationForm_KC).toLower();
}

bool ReadsAsColon(QChar character) {
    return character == u':' || (character.unicode() > 0x7F && !character.isSurrogate() &&
                                 QString(character).normalized(QString::NormalizationForm_KC) == u":");
}

// A scheme as written in plain ASCII, without escapes: a letter, then letters, digits, "+",
// "-" or ".".
bool IsPlainScheme(QStringView text) {
    if (text.isEmpty() || !(text.front().isLetter() && text.front().unicode() <= 0x7F))
        return false;
    for (const QChar character : text)
        if (character.unicode() > 0x7F ||
            !(character.isLetterOrNumber() || character == u'+' || character == u'-' || character == u'.'))
            return false;
    return true;
}

// The scheme of an address as it reads, and what follows the colon that ends it.
struct SchemeReading {
    QString scheme;
    // Written as a plain scheme: nothing was set aside, folded or decoded to read it.
    bool plain = false;
    QStringView rest;
};

std::optional<SchemeReading> ReadScheme(QStringView address) {
    for (qsizetype index = 0; index < address.size(); ++index) {
        if (!ReadsAsColon(address[index]))
            continue;
        const QStringView written = address.left(index);
        // Escaped letters read as the letters; an escaped invisible character as nothing.
        const QString decoded =
            QString::fromUtf8(QByteArray::fromPercentEncoding(Readable(written.toString()).toUtf8()));
        return SchemeReading{Readable(decoded), IsPlainScheme(written), address.mid(index + 1)};
    }
    return std::nullopt;
}

std::optional<TransferScheme> WebSchemeNamed(const QString& scheme) {
    if (scheme == u"https")
        return TransferScheme::Https;
    if (scheme == u"http")
        return TransferScheme::Http;
    return std::nullopt;
}

}  // namespace

QString SchemeName(TransferScheme scheme) {
    return scheme == TransferScheme::Https ? QStringLiteral("https") : QStringLiteral("http");
}

std::optional<WebAddress> WebAddress::Parse(const QString& typed) {
    const QString address = typed.trimmed();
    const auto reading = ReadScheme(address);
    if (!reading)
        return std::nullopt;
    if (const auto scheme = WebSchemeNamed(reading->scheme))
        return FromParts(*scheme, reading->rest);
    if (!reading->plain)
        return std::nullopt;
    // "feed:https://host/path" or "feed://https://host/path": the web address that the other
    // scheme names keeps its own.
    const QStringView named = reading->rest.startsWith(u"//") ? reading->rest.mid(2) : reading->rest;
    if (const auto inner = ReadScheme(named))
        if (const auto scheme = WebSchemeNamed(inner->scheme))
            return FromParts(*scheme, inner->rest);
    return FromParts(TransferScheme::Http, reading->rest);
}

// The address under the scheme decided on, read as a browser reads what was typed: characters
// that need it percent-encoded, escapes already present kept.
std::optional<WebAddress> WebAddress::FromParts(TransferScheme scheme, QStringView afterScheme) {
    const QString name = SchemeName(scheme);
    const QUrl url(name + u':' + afterScheme.toString(), QUrl::TolerantMode);
    if (!url.isValid() || url.scheme() != name || url.host().isEmpty())
        return std::nullopt;
    return WebAddress(scheme, url.toEncoded());
}
