/*
 * Builds a multipart/form-data body by appending each encoded part to one buffer under a random
 * boundary chosen at construction. Body adds the closing boundary, and RequestContentType gives
 * the matching header value, so both must come from the same object.
 */
#include "MultipartFormData.h"

#include <QRandomGenerator>

namespace {

// Quotes in a field or file name would end the quoted parameter early.
QByteArray QuotedParameter(const QString& value) {
    QByteArray text = value.toUtf8();
    // Percent-escaping quote, CR and LF keeps a name like a"b from closing the parameter or
    // starting a new header line.
    text.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + text + '"';
}

}  // namespace

MultipartFormData::MultipartFormData() {
    boundary = "--------" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

void MultipartFormData::AddFormField(const QString& name, const QString& value) {
    AddPart("form-data; name=" + QuotedParameter(name), "Content-Type: text/plain; charset=UTF-8\r\n", value.toUtf8());
}

void MultipartFormData::AddFile(const QString& name, const QString& fileName, const QByteArray& content,
                                const QString& contentType) {
    AddPart("form-data; name=" + QuotedParameter(name) + "; filename=" + QuotedParameter(fileName),
            "Content-Type: " + contentType.toUtf8() + "\r\n", content);
}

void MultipartFormData::AddPart(const QByteArray& disposition, const QByteArray& extraHeaders,
                                const QByteArray& content) {
    // Each part is the dashed boundary, the disposition line, any extra headers, an empty line,
    // then the content and CRLF.
    parts +=
        "--" + boundary + "\r\nContent-Disposition: " + disposition + "\r\n" + extraHeaders + "\r\n" + content + "\r\n";
}

QString MultipartFormData::RequestContentType() const {
    return QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(boundary);
}

QByteArray MultipartFormData::Body() const {
    return parts + "--" + boundary + "--\r\n";
}
