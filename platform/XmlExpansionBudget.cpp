#include "XmlExpansionBudget.h"

#include "XmlDocument.h"
#include "XmlTagAttributes.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>

namespace {

// What the allocator adds to each block it gives; a default costs its element about three
// blocks (the record, its text and a copy of a name or prefix).
constexpr std::size_t allocationOverhead = 32;

// A step of the look-up of an element's namespace compares two pointers: far cheaper than
// parsing a byte. The look-up of a prefixed attribute's namespace costs about a byte a step.
constexpr std::size_t elementNamespaceStepsPerByte = 16;

// The tree builder finds the declaration of a namespace that an element or a prefixed attribute
// uses but the element does not declare by climbing through every ancestor: a few steps cost
// about a byte.
constexpr std::size_t ancestorStepsPerByte = 4;

std::size_t Length(const xmlChar* text) {
    return text ? std::strlen(reinterpret_cast<const char*>(text)) : 0;
}

std::string ElementName(const xmlChar* prefix, const xmlChar* localName) {
    std::string name = prefix ? reinterpret_cast<const char*>(prefix) + std::string(":") : std::string();
    return name + reinterpret_cast<const char*>(localName);
}

bool DeclaresNamespace(const xmlChar* attributeName) {
    const std::string_view name = reinterpret_cast<const char*>(attributeName);
    return name == "xmlns" || name.starts_with("xmlns:");
}

// Bytes that copying the nodes from `node` on allocates: their records and texts.
std::size_t TreeSize(const xmlNode* node) {
    std::size_t size = 0;
    for (; node != nullptr; node = node->next) {
        size += sizeof(xmlNode) + Length(node->name) + Length(node->content) + TreeSize(node->children);
        if (node->type == XML_ELEMENT_NODE) {
            for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
                size += sizeof(xmlAttr) + TreeSize(attribute->children);
        }
    }
    return size;
}

// What an attribute declaration keeps, its record and names and a record for each value it
// lists, and the parser's check of each listed value against every earlier one (a unit a
// comparison).
std::size_t DeclarationWeight(const xmlChar* element, const xmlChar* name, const xmlEnumeration* values) {
    std::size_t weight = sizeof(xmlAttribute) + Length(element) + Length(name) + 3 * allocationOverhead;
    std::size_t earlier = 0;
    for (const xmlEnumeration* value = values; value != nullptr; value = value->next, ++earlier)
        weight += sizeof(xmlEnumeration) + Length(value->name) + 2 * allocationOverhead + earlier;
    return weight;
}

}  // namespace

XmlExpansionBudget::XmlExpansionBudget(xmlParserCtxtPtr context, std::size_t inputSize)
    : context(context),
      lookUpEntity(context->sax->getEntity),
      lookUpParameterEntity(context->sax->getParameterEntity),
      declareEntity(context->sax->entityDecl),
      declareAttribute(context->sax->attributeDecl),
      declareElement(context->sax->elementDecl),
      startElement(context->sax->startElementNs),
      limit(std::max(XmlDocument::MinimumExpansion, XmlDocument::ExpansionPerInputByte * inputSize)) {
    context->_private = this;
    context->sax->getEntity = LookUpEntity;
    context->sax->getParameterEntity = LookUpParameterEntity;
    context->sax->entityDecl = DeclareEntity;
    context->sax->attributeDecl = DeclareAttribute;
    context->sax->elementDecl = DeclareElement;
    context->sax->startElementNs = StartElement;
}

// The parse of an entity's content runs in a context of its own that carries the private
// pointer of the document's.
XmlExpansionBudget& XmlExpansionBudget::Of(void* userData) {
    return *static_cast<XmlExpansionBudget*>(static_cast<xmlParserCtxtPtr>(userData)->_private);
}

// Stops the document's parse, and the parse of an entity's content that runs inside it.
void XmlExpansionBudget::Stop(xmlParserCtxtPtr parse, const QString& reason) {
    if (exceeded.isEmpty())
        exceeded = reason;
    xmlStopParser(parse);
    xmlStopParser(context);
}

bool XmlExpansionBudget::Spend(xmlParserCtxtPtr parse, std::size_t bytes) {
    spent += bytes;
    if (spent <= limit)
        return true;
    Stop(parse, QStringLiteral("its entities, defaults and namespaces would add or have the parser read again more "
                               "than %1 bytes")
                    .arg(limit));
    return false;
}

// Declaring an entity makes the parser look it up once to keep its raw text.
bool XmlExpansionBudget::IsDeclarationLookUp(xmlParserCtxtPtr parse, const xmlChar* name) {
    if (parse->inSubset == 0 || declaredName.empty() || declaredName != reinterpret_cast<const char*>(name))
        return false;
    declaredName.clear();
    return true;
}

// What one reference makes the parser do. In an attribute value or the document type, or
// when the entity's content has not been parsed into nodes yet, the parser reads the content
// (whose own references weigh themselves); in text it copies the nodes parsed before. In
// text, what the reference adds is merged into the text before it, which is read again whole.
std::size_t XmlExpansionBudget::ReferenceWeight(xmlParserCtxtPtr parse, const xmlEntity* entity) {
    const auto contentLength = static_cast<std::size_t>(std::max(entity->length, 0));
    if (parse->instate == XML_PARSER_ATTRIBUTE_VALUE || parse->inSubset != 0)
        return contentLength;
    const xmlNode* joined = parse->node ? parse->node->last : nullptr;
    const std::size_t joinedLength = joined && joined->type == XML_TEXT_NODE ? Length(joined->content) : 0;
    return joinedLength + (entity->children ? CopiedTreeSize(entity) : contentLength);
}

std::size_t XmlExpansionBudget::CopiedTreeSize(const xmlEntity* entity) {
    const auto known = copiedSizes.find(entity);
    if (known != copiedSizes.end())
        return known->second;
    const std::size_t size = TreeSize(entity->children);
    copiedSizes.emplace(entity, size);
    return size;
}

// A reference to a declared entity: counted, then weighed. Past a bound, the look-up finds
// nothing and the parse stops.
xmlEntityPtr XmlExpansionBudget::Referred(xmlParserCtxtPtr parse, const xmlChar* name, bool parameter) {
    const xmlEntityPtr entity = parameter ? lookUpParameterEntity(parse, name) : lookUpEntity(parse, name);
    if (IsDeclarationLookUp(parse, name))
        return entity;
    if (!exceeded.isEmpty())
        return nullptr;
    if (++references > XmlDocument::MaxEntityReferences) {
        Stop(parse,
             QStringLiteral("it refers to its entities more than %1 times").arg(XmlDocument::MaxEntityReferences));
        return nullptr;
    }
    if (entity != nullptr && !Spend(parse, ReferenceWeight(parse, entity)))
        return nullptr;
    if (parameter && entity != nullptr && !ListsWithinBound(parse, entity))
        return nullptr;
    return entity;
}

// A parameter entity referred to inside a declaration may bring values of a list, which the
// parser compares each with every earlier one before the declaration reaches this budget. One
// that holds markup is a declaration of its own, whose lists were counted when it was declared.
bool XmlExpansionBudget::ListsWithinBound(xmlParserCtxtPtr parse, const xmlEntity* entity) {
    const std::string_view content = entity->content ? reinterpret_cast<const char*>(entity->content) : "";
    if (content.find('<') != std::string_view::npos)
        return true;
    listedSinceDeclaration += static_cast<std::size_t>(std::count(content.begin(), content.end(), '|'));
    if (listedSinceDeclaration <= XmlDocument::MaxValuesPerAttributeList)
        return true;
    Stop(parse, QStringLiteral("its parameter entities bring more than %1 listed values to one declaration")
                    .arg(XmlDocument::MaxValuesPerAttributeList));
    return false;
}

xmlEntityPtr XmlExpansionBudget::LookUpEntity(void* userData, const xmlChar* name) {
    const auto parse = static_cast<xmlParserCtxtPtr>(userData);
    return Of(parse).Referred(parse, name, false);
}

xmlEntityPtr XmlExpansionBudget::LookUpParameterEntity(void* userData, const xmlChar* name) {
    const auto parse = static_cast<xmlParserCtxtPtr>(userData);
    return Of(parse).Referred(parse, name, true);
}

// An internal entity's replacement text is parsed as markup where it is referred to: the
// start tags of a general entity and the attribute declarations of a parameter entity are held
// to the same bounds as the document's.
void XmlExpansionBudget::DeclareEntity(void* userData, const xmlChar* name, int type, const xmlChar* publicId,
                                       const xmlChar* systemId, xmlChar* content) {
    XmlExpansionBudget& budget = Of(userData);
    const MarkupCounts counts =
        content != nullptr ? CountMarkup(reinterpret_cast<const char*>(content)) : MarkupCounts();
    QString overBound;
    if (type == XML_INTERNAL_GENERAL_ENTITY && counts.mostAttributesInOneTag > XmlDocument::MaxAttributesPerElement)
        overBound = QStringLiteral("an entity holds an element with more than %1 attributes")
                        .arg(XmlDocument::MaxAttributesPerElement);
    if (type == XML_INTERNAL_PARAMETER_ENTITY && counts.mostValuesInOneList > XmlDocument::MaxValuesPerAttributeList)
        overBound = QStringLiteral("an entity declares an attribute with more than %1 listed values")
                        .arg(XmlDocument::MaxValuesPerAttributeList);
    if (!overBound.isEmpty()) {
        budget.Stop(static_cast<xmlParserCtxtPtr>(userData), overBound);
        return;
    }
    budget.declaredName = reinterpret_cast<const char*>(name);
    budget.listedSinceDeclaration = 0;
    budget.declareEntity(userData, name, type, publicId, systemId, content);
}

void XmlExpansionBudget::DeclareElement(void* userData, const xmlChar* name, int type, xmlElementContentPtr content) {
    XmlExpansionBudget& budget = Of(userData);
    budget.listedSinceDeclaration = 0;
    budget.declareElement(userData, name, type, content);
}

// The parser checks each declaration of an element's attributes against the earlier ones, and
// gives every start tag of the element the declared defaults: namespace declarations always,
// other attributes as the document type asks.
void XmlExpansionBudget::DeclareAttribute(void* userData, const xmlChar* element, const xmlChar* name, int type,
                                          int kind, const xmlChar* defaultValue, xmlEnumerationPtr values) {
    XmlExpansionBudget& budget = Of(userData);
    budget.listedSinceDeclaration = 0;
    const std::string elementName = reinterpret_cast<const char*>(element);
    if (++budget.attributeDeclarations[elementName] > XmlDocument::MaxAttributesPerElement) {
        budget.Stop(static_cast<xmlParserCtxtPtr>(userData),
                    QStringLiteral("its document type declares more than %1 attributes of one element")
                        .arg(XmlDocument::MaxAttributesPerElement));
        xmlFreeEnumeration(values);
        return;
    }
    if (!budget.Spend(static_cast<xmlParserCtxtPtr>(userData), DeclarationWeight(element, name, values))) {
        xmlFreeEnumeration(values);
        return;
    }
    if (defaultValue != nullptr && kind != XML_ATTRIBUTE_IMPLIED && kind != XML_ATTRIBUTE_REQUIRED) {
        const std::size_t records = DeclaresNamespace(name) ? sizeof(xmlNs) : sizeof(xmlAttr) + sizeof(xmlNode);
        budget.defaultsWeight[elementName] += records + Length(name) + Length(defaultValue) + 3 * allocationOverhead;
    }
    budget.declareAttribute(userData, element, name, type, kind, defaultValue, values);
}

// Before this, the parser looked up the namespace of the element and of each of its prefixed
// attributes through the declarations in scope, innermost first.
void XmlExpansionBudget::StartElement(void* userData, const xmlChar* localName, const xmlChar* prefix,
                                      const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                                      int attributeCount, int defaultedCount, const xmlChar** attributes) {
    XmlExpansionBudget& budget = Of(userData);
    const auto parse = static_cast<xmlParserCtxtPtr>(userData);
    const auto inScope = static_cast<std::size_t>(std::max(parse->nsNr / 2, 0));
    std::size_t prefixedAttributes = 0;
    for (int index = 0; index < attributeCount; ++index)
        prefixedAttributes += attributes[index * 5 + 1] != nullptr ? 1 : 0;
    std::size_t weight = inScope / elementNamespaceStepsPerByte + inScope * prefixedAttributes;
    const std::size_t ancestorSearches = (uri != nullptr && namespaceCount == 0 ? 1 : 0) + prefixedAttributes;
    weight += ancestorSearches * static_cast<std::size_t>(std::max(parse->nameNr, 0)) / ancestorStepsPerByte;
    if (!budget.defaultsWeight.empty()) {
        const auto defaults = budget.defaultsWeight.find(ElementName(prefix, localName));
        weight += defaults != budget.defaultsWeight.end() ? defaults->second : 0;
    }
    if (weight != 0 && !budget.Spend(parse, weight))
        return;
    budget.startElement(userData, localName, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount,
                        attributes);
}
