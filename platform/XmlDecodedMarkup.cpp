#include "XmlDecodedMarkup.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>
#include <memory>

namespace {

struct ParserContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

// Chooses the encoding as the parser does at the start of a document: from the first four
// bytes, then from the XML declaration, which it reads.
void ReadEncodingAsTheParserDoes(xmlParserCtxtPtr context) {
    xmlParserInputPtr input = context->input;
    if (input->end - input->cur >= 4) {
        const xmlCharEncoding detected = xmlDetectCharEncoding(input->cur, 4);
        if (detected != XML_CHAR_ENCODING_NONE)
            xmlSwitchEncoding(context, detected);
    }
    input = context->input;
    if (input->end - input->cur < 35)
        xmlParserInputGrow(input, INPUT_CHUNK);
    if (input->end - input->cur >= 6 && std::memcmp(input->cur, "<?xml", 5) == 0 && IS_BLANK_CH(input->cur[5]))
        xmlParseXMLDecl(context);
}

}  // namespace

QByteArray MarkupAsTheParserDecodesIt(const QByteArray& document) {
    if (document.size() < 4 || document.size() > INT_MAX)
        return document;
    std::unique_ptr<xmlParserCtxt, ParserContextDeleter> context(
        xmlCreateMemoryParserCtxt(document.constData(), static_cast<int>(document.size())));
    if (!context || context->input == nullptr || context->input->buf == nullptr)
        return document;
    xmlCtxtUseOptions(context.get(), XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET);
    ReadEncodingAsTheParserDoes(context.get());
    const xmlParserInputPtr input = context->input;
    if (input->buf->encoder == nullptr)
        return document;
    // The parser decodes the rest as it reads; here, all of it at once.
    const auto read = static_cast<std::size_t>(input->cur - input->base);
    while (xmlParserInputBufferGrow(input->buf, INPUT_CHUNK) > 0) {
    }
    const std::size_t decoded = xmlBufUse(input->buf->buffer);
    if (decoded <= read)
        return {};
    return QByteArray(reinterpret_cast<const char*>(xmlBufContent(input->buf->buffer)) + read,
                      static_cast<qsizetype>(decoded - read));
}
