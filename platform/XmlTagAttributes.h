#pragma once

#include <QByteArray>

#include <cstddef>
#include <string_view>

// The most attributes (namespace declarations included) that one start tag of the markup
// writes. A linear scan that the parser's own checks would otherwise make quadratic: libxml2
// compares each attribute of a tag with every earlier one. Comments, CDATA sections,
// processing instructions and declarations (the document type with its internal subset) are
// skipped; an attribute is counted by its '=' outside quotes. The markup is read as bytes of an
// encoding that writes markup characters in ASCII.
std::size_t MostAttributesInOneTag(std::string_view markup);

// The document's bytes with each character unit of UTF-16 or UCS-4 (told by the byte order
// mark or by how "<" is written at the start) narrowed to one byte: the unit itself when it is
// ASCII, 0x80 otherwise; other documents are returned as they are.
QByteArray MarkupAsBytes(const QByteArray& document);
