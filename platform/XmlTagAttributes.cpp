#include "XmlTagAttributes.h"

#include <algorithm>
#include <cstdint>

namespace {

// The position just past the first `end` at or after from, or the end of the markup.
std::size_t PastNext(std::string_view markup, std::size_t from, std::string_view end) {
    const std::size_t found = markup.find(end, from);
    return found == std::string_view::npos ? markup.size() : found + end.size();
}

// The position past a declaration "<!...>" that starts at `from`: quoted literals, comments,
// processing instructions and a bracketed internal subset may hold '>'.
std::size_t PastDeclaration(std::string_view markup, std::size_t from) {
    int brackets = 0;
    std::size_t at = from + 2;
    while (at < markup.size()) {
        const char c = markup[at];
        if (c == '"' || c == '\'') {
            at = PastNext(markup, at + 1, std::string_view(&c, 1));
        } else if (markup.substr(at, 4) == "<!--") {
            at = PastNext(markup, at + 4, "-->");
        } else if (markup.substr(at, 2) == "<?") {
            at = PastNext(markup, at + 2, "?>");
        } else {
            brackets += c == '[' ? 1 : c == ']' ? -1 : 0;
            ++at;
            if (c == '>' && brackets <= 0)
                return at;
        }
    }
    return at;
}

// The position past a start tag at `from`, with its count of attributes.
std::size_t PastStartTag(std::string_view markup, std::size_t from, std::size_t& attributes) {
    attributes = 0;
    std::size_t at = from + 1;
    while (at < markup.size()) {
        const char c = markup[at];
        if (c == '"' || c == '\'') {
            at = PastNext(markup, at + 1, std::string_view(&c, 1));
            continue;
        }
        ++at;
        if (c == '>')
            break;
        attributes += c == '=' ? 1 : 0;
    }
    return at;
}

// Bytes per character unit and whether the low byte comes first, from the document's first
// four bytes (XML 1.0, appendix F); 1 for every encoding that writes markup in ASCII.
struct UnitLayout {
    int width = 1;
    bool littleEndian = false;
};

UnitLayout LayoutOf(const QByteArray& document) {
    std::uint32_t firstFour = 0;
    for (qsizetype index = 0; index < 4; ++index)
        firstFour = (firstFour << 8) | (index < document.size() ? static_cast<unsigned char>(document[index]) : 0x20);
    const std::uint32_t firstTwo = firstFour >> 16;
    if (firstFour == 0x0000FEFF || firstFour == 0x0000003C)
        return {4, false};
    if (firstFour == 0xFFFE0000 || firstFour == 0x3C000000)
        return {4, true};
    if (firstTwo == 0xFEFF || firstTwo == 0x003C)
        return {2, false};
    if (firstTwo == 0xFFFE || firstTwo == 0x3C00)
        return {2, true};
    return {};
}

}  // namespace

std::size_t MostAttributesInOneTag(std::string_view markup) {
    std::size_t most = 0;
    std::size_t at = markup.find('<');
    while (at < markup.size()) {
        const std::string_view rest = markup.substr(at);
        if (rest.starts_with("<!--")) {
            at = PastNext(markup, at + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            at = PastNext(markup, at + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            at = PastNext(markup, at + 2, "?>");
        } else if (rest.starts_with("<!")) {
            at = PastDeclaration(markup, at);
        } else {
            std::size_t attributes = 0;
            at = PastStartTag(markup, at, attributes);
            most = std::max(most, attributes);
        }
        at = markup.find('<', at);
    }
    return most;
}

QByteArray MarkupAsBytes(const QByteArray& document) {
    const UnitLayout layout = LayoutOf(document);
    if (layout.width == 1)
        return document;
    QByteArray narrowed(document.size() / layout.width, '\0');
    for (qsizetype unit = 0; unit < narrowed.size(); ++unit) {
        unsigned value = 0;
        for (int byte = 0; byte < layout.width; ++byte) {
            const int index = layout.littleEndian ? layout.width - 1 - byte : byte;
            value = (value << 8) | static_cast<unsigned char>(document[unit * layout.width + index]);
        }
        narrowed[unit] = value < 0x80 ? static_cast<char>(value) : '\x80';
    }
    return narrowed;
}
