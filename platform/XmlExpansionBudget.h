#pragma once

#include <QString>

#include <libxml/parser.h>

#include <cstddef>
#include <string>
#include <unordered_map>

// Bounds what a parse adds to its document, so that reading costs time and memory linear in
// the input whatever the document. While it lives, it watches the parse of one context through
// its SAX handlers and stops the parse at the first step past a bound:
// - references to declared entities, general or parameter, anywhere: at most
//   XmlDocument::MaxEntityReferences (the look-ups that declarations make are no references);
// - the work of substitution, defaults and namespaces: each reference weighs the text it adds
//   and the text it joins, which libxml2 reads again to merge them; each element, the attribute
//   and namespace defaults that the document type declares for it, and the look-ups of its
//   namespaces and of its prefixed attributes' through the declarations in scope. Their sum stays within
//   XmlDocument::ExpansionPerInputByte times the input (XmlDocument::MinimumExpansion at least);
// - attribute declarations of one element, and attributes in one start tag of an entity's
//   replacement text, to XmlDocument::MaxAttributesPerElement, and the values that an attribute
//   declaration in a parameter entity lists, or that parameter entities referred to inside one
//   bring, to XmlDocument::MaxValuesPerAttributeList (the document's own start tags and
//   declarations are checked before the parse).
// Lives on the stack of the parse; the context's private pointer leads to it.
class XmlExpansionBudget {
public:
    XmlExpansionBudget(xmlParserCtxtPtr context, std::size_t inputSize);
    XmlExpansionBudget(const XmlExpansionBudget&) = delete;
    XmlExpansionBudget& operator=(const XmlExpansionBudget&) = delete;

    // Why the parse was stopped, empty when it was not.
    QString Exceeded() const { return exceeded; }

private:
    static XmlExpansionBudget& Of(void* userData);
    static xmlEntityPtr LookUpEntity(void* userData, const xmlChar* name);
    static xmlEntityPtr LookUpParameterEntity(void* userData, const xmlChar* name);
    static void DeclareEntity(void* userData, const xmlChar* name, int type, const xmlChar* publicId,
                              const xmlChar* systemId, xmlChar* content);
    static void DeclareAttribute(void* userData, const xmlChar* element, const xmlChar* name, int type, int kind,
                                 const xmlChar* defaultValue, xmlEnumerationPtr values);
    static void DeclareElement(void* userData, const xmlChar* name, int type, xmlElementContentPtr content);
    static void StartElement(void* userData, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                             int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                             const xmlChar** attributes);

    bool IsDeclarationLookUp(xmlParserCtxtPtr parse, const xmlChar* name);
    bool Spend(xmlParserCtxtPtr parse, std::size_t bytes);
    void Stop(xmlParserCtxtPtr parse, const QString& reason);
    xmlEntityPtr Referred(xmlParserCtxtPtr parse, const xmlChar* name, bool parameter);
    bool ListsWithinBound(xmlParserCtxtPtr parse, const xmlEntity* entity);
    std::size_t ReferenceWeight(xmlParserCtxtPtr parse, const xmlEntity* entity);
    std::size_t CopiedTreeSize(const xmlEntity* entity);

    xmlParserCtxtPtr context;
    getEntitySAXFunc lookUpEntity;
    getParameterEntitySAXFunc lookUpParameterEntity;
    entityDeclSAXFunc declareEntity;
    attributeDeclSAXFunc declareAttribute;
    elementDeclSAXFunc declareElement;
    startElementNsSAX2Func startElement;
    std::size_t limit;
    std::size_t spent = 0;
    int references = 0;
    // The '|' that parameter entities referred to since the last declaration brought, each a
    // value of a list that the declaration in the making may hold.
    std::size_t listedSinceDeclaration = 0;
    std::string declaredName;  // the entity just declared, whose look-up follows
    std::unordered_map<std::string, std::size_t> attributeDeclarations;  // by element name
    std::unordered_map<std::string, std::size_t> defaultsWeight;         // by element name
    std::unordered_map<const xmlEntity*, std::size_t> copiedSizes;       // by entity, once measured
    QString exceeded;
};
