#pragma once

#include <QByteArray>

// The document's markup as libxml2 will read it: decoded to UTF-8 by the parser's own handler
// for the encoding that it takes from the first bytes (a byte order mark, or how "<?xml" is
// written) and from the XML declaration, which is left out. A document that the parser reads
// without decoding is returned as it is. Where the parser cannot decode, the markup ends, as the
// parse does. Linear in the document; messages of the parser go to whichever handler is set.
QByteArray MarkupAsTheParserDecodesIt(const QByteArray& document);
