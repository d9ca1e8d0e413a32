#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <string_view>

struct _xmlNode;
struct _xmlDoc;

class XmlChildRange;

enum class XmlNodeKind { Element, Text, CData, Comment, ProcessingInstruction, EntityReference, Other };

// A node of a loaded XML document: a non-owning handle, valid while its XmlDocument lives.
// A default-made node is null; reading a null node gives empty values and no children.
class XmlNode {
public:
    XmlNode() = default;

    bool IsNull() const { return node == nullptr; }
    bool SameNode(const XmlNode& other) const { return node == other.node; }
    XmlNodeKind Kind() const;

    // The name as written, namespace prefix included ("media:thumbnail"); for text, CDATA
    // and comment nodes the DOM names "#text", "#cdata-section" and "#comment".
    QString Name() const;

    // The name's parts as UTF-8 bytes in the document's memory, valid while it lives: the
    // namespace prefix (empty when none) and the rest. For quick tests of element names.
    std::string_view NamePrefixUtf8() const;
    std::string_view LocalNameUtf8() const;

    // The concatenated text and CDATA content of the node and all its descendants
    // (textContent); comments and processing instructions add nothing.
    QString Text() const;

    // Children in document order, text, CDATA and comment nodes included.
    XmlNode FirstChild() const;
    XmlNode NextSibling() const;

    // Attributes by their exact written name ("isPermaLink", "xml:base").
    bool HasAttribute(const QString& name) const;
    QString Attribute(const QString& name) const;

    // Iterates over the children: for (XmlNode child : node.Children()).
    XmlChildRange Children() const;

private:
    friend class XmlDocument;
    explicit XmlNode(_xmlNode* node) : node(node) {}

    _xmlNode* node = nullptr;
};

class XmlChildIterator {
public:
    explicit XmlChildIterator(XmlNode current) : current(current) {}
    XmlNode operator*() const { return current; }
    XmlChildIterator& operator++() {
        current = current.NextSibling();
        return *this;
    }
    bool operator==(const XmlChildIterator& other) const { return current.SameNode(other.current); }

private:
    XmlNode current;
};

class XmlChildRange {
public:
    explicit XmlChildRange(XmlNode first) : first(first) {}
    XmlChildIterator begin() const { return XmlChildIterator(first); }
    XmlChildIterator end() const { return XmlChildIterator(XmlNode()); }

private:
    XmlNode first;
};

inline XmlChildRange XmlNode::Children() const {
    return XmlChildRange(FirstChild());
}

// An XML document parsed whole into memory. The declaration of the document decides its
// encoding (UTF-8 when it declares none). Internal entities are expanded while parsing, and
// elements get the attribute defaults that the internal subset declares, all within the
// bounds below, so a hostile document fails to load instead of exhausting time or memory;
// parsing never touches the network and reads no external DTD or entity. The parser writes nothing to the standard
// error: its first error goes into the exception's message. Move-only owner of the parsed tree.
class XmlDocument {
public:
    // Each reference to a declared entity makes the parser merge a copy of the entity's
    // content into the text around it, and the merge reads that whole text again: the cost
    // of a parse grows with the references times the length of the text they stand in, far
    // below the amplification limits. Real documents refer to their entities a few hundred
    // times at most; one that refers to them more often is refused, which bounds the parse.
    // The five predefined entities and character references do not count; references to
    // parameter entities in the document type do.
    static constexpr int MaxEntityReferences = 2000;

    // Entities and defaults add text, and merging that text reads the text it joins again.
    // What they add and what they make the parser read again together stay within this many
    // bytes per byte of the document, and within MinimumExpansion for any document: reading
    // costs time and memory linear in the document.
    static constexpr std::size_t ExpansionPerInputByte = 2;
    static constexpr std::size_t MinimumExpansion = 32 << 20;

    // The parser compares each attribute of a start tag with every other, and each attribute
    // declaration of an element with the earlier ones: real elements have a few dozen at most.
    static constexpr std::size_t MaxAttributesPerElement = 256;

    // The parser compares each value that an attribute declaration lists ("(a|b|c)", names or
    // notations) with every earlier one of the list: real lists have a few values.
    static constexpr std::size_t MaxValuesPerAttributeList = 256;

    // Raise Exception naming the file (or the given name) when the document is empty, not
    // well-formed or over a bound, or when the file cannot be read.
    static XmlDocument LoadFromFile(const QString& fileName);
    static XmlDocument LoadFromBytes(const QByteArray& bytes, const QString& name);

    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;
    ~XmlDocument();

    // The document element.
    XmlNode Root() const;

private:
    struct DocumentDeleter {
        void operator()(_xmlDoc* document) const;
    };
    explicit XmlDocument(_xmlDoc* document) : document(document) {}

    std::unique_ptr<_xmlDoc, DocumentDeleter> document;
};
