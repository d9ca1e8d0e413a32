#include "XmlTagAttributes.h"

#include <algorithm>
#include <array>

namespace {

// The position just past the first `end` at or after from, or the end of the markup.
std::size_t PastNext(std::string_view markup, std::size_t from, std::string_view end) {
    const std::size_t found = markup.find(end, from);
    return found == std::string_view::npos ? markup.size() : found + end.size();
}

// The position past a declaration "<!...>" that starts at `from`: quoted literals, comments,
// processing instructions and a bracketed internal subset may hold '>'. Counts the values that
// each list of an attribute declaration in it holds.
std::size_t PastDeclaration(std::string_view markup, std::size_t from, MarkupCounts& counts) {
    constexpr std::string_view attributeList = "<!ATTLIST";
    int brackets = 0;
    bool inAttributeList = markup.substr(from).starts_with(attributeList);
    std::size_t listed = 0;  // values of the list being read, 0 outside a list
    std::size_t at = from + 2;
    while (at < markup.size()) {
        const char c = markup[at];
        if (c == '"' || c == '\'') {
            at = PastNext(markup, at + 1, std::string_view(&c, 1));
        } else if (markup.substr(at, 4) == "<!--") {
            at = PastNext(markup, at + 4, "-->");
        } else if (markup.substr(at, 2) == "<?") {
            at = PastNext(markup, at + 2, "?>");
        } else if (markup.substr(at, attributeList.size()) == attributeList) {
            inAttributeList = true;
            at += attributeList.size();
        } else {
            brackets += c == '[' ? 1 : c == ']' ? -1 : 0;
            if (inAttributeList) {
                listed = c == '(' ? 1 : c == ')' ? 0 : listed + (c == '|' && listed != 0 ? 1 : 0);
                counts.mostValuesInOneList = std::max(counts.mostValuesInOneList, listed);
                inAttributeList = c != '>';
            }
            ++at;
            if (c == '>' && brackets <= 0)
                return at;
        }
    }
    return at;
}

bool StartsName(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' || byte == ':' || byte >= 0x80;
}

// The most attributes that any "<name" may start, wherever it stands: after a well-formedness
// error the parser reads on, and may take for a start tag what a well-formed document holds in
// a comment, a declaration, an instruction or a value. Each '=' outside quotes counts, up to
// the tag's '>' or the next '<' (no value the parser accepts holds a '<').
std::size_t MostAttributesAnyTagMayStart(std::string_view markup) {
    // What ends or counts in such a tag: '<', '>', '=', and the quotes around values.
    static constexpr std::array<bool, 256> marks = [] {
        std::array<bool, 256> table{};
        for (const unsigned char mark : {'<', '>', '=', '"', '\''})
            table[mark] = true;
        return table;
    }();
    const std::size_t size = markup.size();
    std::size_t most = 0;
    std::size_t at = markup.find('<');
    while (at < size) {
        std::size_t attributes = 0;
        ++at;
        if (at < size && StartsName(markup[at])) {
            while (true) {
                while (at < size && !marks[static_cast<unsigned char>(markup[at])])
                    ++at;
                if (at >= size || markup[at] == '<' || markup[at] == '>')
                    break;
                const char c = markup[at++];
                if (c == '=') {
                    ++attributes;
                    continue;
                }
                while (at < size && markup[at] != c && markup[at] != '<')
                    ++at;
                if (at < size && markup[at] == c)
                    ++at;
            }
            most = std::max(most, attributes);
        }
        at = markup.find('<', at);
    }
    return most;
}

}  // namespace

MarkupCounts CountMarkup(std::string_view markup) {
    MarkupCounts counts;
    counts.mostAttributesInOneTag = MostAttributesAnyTagMayStart(markup);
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
            at = PastDeclaration(markup, at, counts);
        } else {
            ++at;  // a start tag: its attributes are counted above, wherever it stands
        }
        at = markup.find('<', at);
    }
    return counts;
}
