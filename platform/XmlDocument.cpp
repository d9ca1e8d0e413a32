/*
 * LoadFromBytes first counts the decoded markup and refuses a document whose tag attributes or
 * declared value lists would make libxml2's checks quadratic. It then parses with a
 * ParserErrorCollector and an XmlExpansionBudget in place, and turns a budget breach, a failed
 * parse or a missing root into an Exception. XmlDocument owns the tree through xmlFreeDoc, and
 * XmlNode wraps raw node pointers into that tree, so nodes and the string views they return are
 * usable only while their document lives. A null XmlNode yields Other, empty text, false or
 * another null node.
 */
#include "XmlDocument.h"

#include "Exception.h"
#include "XmlDecodedMarkup.h"
#include "XmlExpansionBudget.h"
#include "XmlTagAttributes.h"

#include <QFile>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Entities are substituted under libxml2's default limits on expansion (no XML_PARSE_HUGE)
// and the bounds of XmlExpansionBudget; attribute defaults of the internal subset are given to
// their elements. No network, no DTD loading, and every external entity is refused by the
// loader below, so nothing outside the document is read.
constexpr int parseOptions =
    XML_PARSE_NOENT | XML_PARSE_DTDATTR | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// The arguments are ignored: every URL and identifier gets the same null answer.
xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

// The loader is process-wide in libxml2: set once, before the first parse.
void InitialiseParserOnce() {
    static std::once_flag once;
    // call_once keeps two threads that parse at the same time from setting up libxml2 twice;
    // xmlInitParser runs before the loader is set.
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(RefuseExternalEntity);
    });
}

// While it lives, libxml2's messages on this thread (its handlers are per thread) are kept
// here instead of going to the standard error; the first error explains a failed parse.
class ParserErrorCollector {
public:
    // The previous handlers and their contexts are saved so the destructor can put them back. When
    // collectors nest, as in ThrowWhenTheParseWouldBeQuadratic inside LoadFromBytes, the inner one
    // restores the outer one's handlers when it ends.
    ParserErrorCollector()
        : previousStructured(xmlStructuredError),
          previousStructuredContext(xmlStructuredErrorContext),
          previousGeneric(xmlGenericError),
          previousGenericContext(xmlGenericErrorContext) {
        xmlSetStructuredErrorFunc(this, OnStructuredError);
        xmlSetGenericErrorFunc(this, OnGenericError);
    }
    ~ParserErrorCollector() {
        xmlSetStructuredErrorFunc(previousStructuredContext, previousStructured);
        xmlSetGenericErrorFunc(previousGenericContext, previousGeneric);
    }
    ParserErrorCollector(const ParserErrorCollector&) = delete;
    ParserErrorCollector& operator=(const ParserErrorCollector&) = delete;

    // The first error's text, empty when there was none.
    QString FirstError() const { return firstError; }

private:
    void Keep(const QString& message) {
        // Only the first message counts; later ones are dropped.
        if (firstError.isEmpty())
            firstError = message.trimmed();
    }

    static void OnStructuredError(void* collector, xmlErrorPtr error) {
        // Warnings rank below XML_ERR_ERROR, so they never become the reported reason.
        if (error == nullptr || error->level < XML_ERR_ERROR || error->message == nullptr)
            return;
        const QString message = QString::fromUtf8(error->message).trimmed();
        static_cast<ParserErrorCollector*>(collector)->Keep(
            error->line > 0 ? QStringLiteral("line %1: %2").arg(error->line).arg(message) : message);
    }

    static void OnGenericError(void* collector, const char* format, ...) {
        char text[512];
        va_list arguments;
        va_start(arguments, format);
        // vsnprintf cuts the text at 511 bytes and always terminates it.
        std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        static_cast<ParserErrorCollector*>(collector)->Keep(QString::fromUtf8(text));
    }

    xmlStructuredErrorFunc previousStructured;
    void* previousStructuredContext;
    xmlGenericErrorFunc previousGeneric;
    void* previousGenericContext;
    QString firstError;
};

struct ParserContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

QString FromXmlText(const xmlChar* text) {
    // A null pointer gives a null QString, which is also empty.
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

// Takes over a string that libxml2 allocated.
QString TakeXmlText(xmlChar* text) {
    // The text is copied into the QString before libxml2's buffer is freed.
    QString result = FromXmlText(text);
    xmlFree(text);
    return result;
}

QString ParseFailure(const QString& name, const ParserErrorCollector& errors) {
    const QString reason = errors.FirstError();
    if (reason.isEmpty())
        return QStringLiteral("The XML document %1 cannot be read").arg(name);
    return QStringLiteral("The XML document %1 is not well-formed (%2)").arg(name, reason);
}

// This compares the prefix as written in the document, not the namespace URI. For "xml:lang" the
// prefix "xml" has length 3, name[3] must be ':' and name.mid(4) must equal "lang". An attribute
// without a prefix matches only its bare name.
bool AttributeHasName(const xmlAttr* attribute, const QByteArray& name) {
    const char* local = reinterpret_cast<const char*>(attribute->name);
    if (attribute->ns == nullptr || attribute->ns->prefix == nullptr)
        return name == local;
    const char* prefix = reinterpret_cast<const char*>(attribute->ns->prefix);
    const auto prefixLength = static_cast<qsizetype>(std::strlen(prefix));
    return name.size() > prefixLength && name.startsWith(prefix) && name[prefixLength] == ':' &&
           name.mid(prefixLength + 1) == local;
}

// Only element nodes carry attributes. The list is scanned in document order and the first match
// is returned.
xmlAttr* FindAttribute(xmlNode* node, const QString& name) {
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return nullptr;
    const QByteArray utf8Name = name.toUtf8();
    for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        if (AttributeHasName(attribute, utf8Name))
            return attribute;
    }
    return nullptr;
}

// The parser's checks of the attributes of one tag and of the values of one declared list
// are quadratic, and run before any handler: those counts are taken first, on the markup as
// the parser will decode it (its messages about the decoding come again in the parse).
void ThrowWhenTheParseWouldBeQuadratic(const QByteArray& bytes, const QString& name) {
    // The counting runs in its own scope, so its collector catches the decoding messages and
    // throws them away when it ends. The parse then reports them again into the outer collector.
    const MarkupCounts counts = [&bytes] {
        const ParserErrorCollector repeatedByTheParse;
        const QByteArray markup = MarkupAsTheParserDecodesIt(bytes);
        return CountMarkup(std::string_view(markup.constData(), static_cast<std::size_t>(markup.size())));
    }();
    // The counts are taken on the decoded markup, so a UTF-16 document is counted on the same
    // characters the parser sees.
    if (counts.mostAttributesInOneTag > XmlDocument::MaxAttributesPerElement)
        throw Exception(QStringLiteral("The XML document %1 is refused: it has an element with more than %2 attributes")
                            .arg(name)
                            .arg(XmlDocument::MaxAttributesPerElement));
    if (counts.mostValuesInOneList > XmlDocument::MaxValuesPerAttributeList)
        throw Exception(
            QStringLiteral(
                "The XML document %1 is refused: its document type lists more than %2 values for one attribute")
                .arg(name)
                .arg(XmlDocument::MaxValuesPerAttributeList));
}

}  // namespace

XmlNodeKind XmlNode::Kind() const {
    if (node == nullptr)
        return XmlNodeKind::Other;
    switch (node->type) {
        case XML_ELEMENT_NODE:
            return XmlNodeKind::Element;
        case XML_TEXT_NODE:
            return XmlNodeKind::Text;
        case XML_CDATA_SECTION_NODE:
            return XmlNodeKind::CData;
        case XML_COMMENT_NODE:
            return XmlNodeKind::Comment;
        case XML_PI_NODE:
            return XmlNodeKind::ProcessingInstruction;
        case XML_ENTITY_REF_NODE:
            return XmlNodeKind::EntityReference;
        default:
            return XmlNodeKind::Other;
    }
}

QString XmlNode::Name() const {
    // Element, processing-instruction and entity-reference nodes fall through to the qualified
    // name below; Other uses libxml2's raw name.
    switch (Kind()) {
        case XmlNodeKind::Text:
            return QStringLiteral("#text");
        case XmlNodeKind::CData:
            return QStringLiteral("#cdata-section");
        case XmlNodeKind::Comment:
            return QStringLiteral("#comment");
        case XmlNodeKind::Other:
            return node ? FromXmlText(node->name) : QString();
        default:
            break;
    }
    if (node->ns != nullptr && node->ns->prefix != nullptr)
        return FromXmlText(node->ns->prefix) + QLatin1Char(':') + FromXmlText(node->name);
    return FromXmlText(node->name);
}

std::string_view XmlNode::NamePrefixUtf8() const {
    // The view points into libxml2's memory. It is empty for anything but a prefixed element.
    if (Kind() != XmlNodeKind::Element || node->ns == nullptr || node->ns->prefix == nullptr)
        return {};
    return reinterpret_cast<const char*>(node->ns->prefix);
}

std::string_view XmlNode::LocalNameUtf8() const {
    // Unlike Name, this gives no prefix and no "#text" form: it is the raw name for any kind of
    // node.
    if (node == nullptr || node->name == nullptr)
        return {};
    return reinterpret_cast<const char*>(node->name);
}

QString XmlNode::Text() const {
    if (node == nullptr)
        return {};
    // A lone text child is the common case: read it without building a buffer.
    if (node->type == XML_ELEMENT_NODE && node->children && node->children == node->last &&
        (node->children->type == XML_TEXT_NODE || node->children->type == XML_CDATA_SECTION_NODE))
        return FromXmlText(node->children->content);
    // Otherwise xmlNodeGetContent joins the text of all descendants, so <a>x<b>y</b></a> gives
    // "xy".
    return TakeXmlText(xmlNodeGetContent(node));
}

XmlNode XmlNode::FirstChild() const {
    // An entity reference reports no children, so a walk does not descend through it.
    if (node == nullptr || node->type == XML_ENTITY_REF_NODE)
        return XmlNode();
    return XmlNode(node->children);
}

XmlNode XmlNode::NextSibling() const {
    return XmlNode(node ? node->next : nullptr);
}

bool XmlNode::HasAttribute(const QString& name) const {
    return FindAttribute(node, name) != nullptr;
}

QString XmlNode::Attribute(const QString& name) const {
    xmlAttr* attribute = FindAttribute(node, name);
    // A missing attribute gives a null QString; HasAttribute tells that case apart from an empty
    // value.
    return attribute ? TakeXmlText(xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute))) : QString();
}

XmlDocument XmlDocument::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open the XML document %1: %2").arg(fileName, file.errorString()));
    // readAll reports no failure by itself, so the file's error state is checked afterwards.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Cannot read the XML document %1: %2").arg(fileName, file.errorString()));
    return LoadFromBytes(bytes, fileName);
}

XmlDocument XmlDocument::LoadFromBytes(const QByteArray& bytes, const QString& name) {
    // Empty input is refused before any parser is made. The INT_MAX bound is needed because the
    // parser takes the size as an int.
    if (bytes.isEmpty())
        throw Exception(QStringLiteral("The XML document %1 is empty").arg(name));
    if (bytes.size() > INT_MAX)
        throw Exception(QStringLiteral("The XML document %1 is too large").arg(name));
    InitialiseParserOnce();
    std::unique_ptr<xmlParserCtxt, ParserContextDeleter> context(xmlNewParserCtxt());
    if (!context)
        throw Exception(QStringLiteral("Cannot create an XML parser for %1").arg(name));
    // The UTF-8 name is given to the parser as the document's URL and must stay alive through the
    // parse.
    const QByteArray url = name.toUtf8();
    // The collector is created before the counting, so its handlers are the ones the counting's
    // collector restores, and it stays in place for the whole parse.
    ParserErrorCollector errors;
    // This must come before the parse, because the quadratic checks run inside the parser before
    // any handler could stop them.
    ThrowWhenTheParseWouldBeQuadratic(bytes, name);
    // Attribute defaults come from the internal subset alone: the external one is never read.
    context->sax->externalSubset = nullptr;
    // The budget is given the context and the input's byte count before the parse starts.
    const XmlExpansionBudget budget(context.get(), static_cast<std::size_t>(bytes.size()));
    XmlDocument document(xmlCtxtReadMemory(context.get(), bytes.constData(), static_cast<int>(bytes.size()),
                                           url.constData(), nullptr, parseOptions));
    // The budget's reason is reported even when a document came back.
    if (!budget.Exceeded().isEmpty())
        throw Exception(QStringLiteral("The XML document %1 is refused: %2").arg(name, budget.Exceeded()));
    if (!document.document)
        throw Exception(ParseFailure(name, errors));
    // A parse that succeeded but has no root element is still refused.
    if (xmlDocGetRootElement(document.document.get()) == nullptr)
        throw Exception(QStringLiteral("The XML document %1 has no root element").arg(name));
    return document;
}

XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

// This frees the whole tree, which invalidates every XmlNode and string view taken from it.
void XmlDocument::DocumentDeleter::operator()(_xmlDoc* document) const {
    xmlFreeDoc(document);
}

XmlNode XmlDocument::Root() const {
    // A moved-from document holds a null pointer and gives a null root.
    return XmlNode(document ? xmlDocGetRootElement(document.get()) : nullptr);
}
