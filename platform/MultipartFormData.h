#pragma once

#include <QByteArray>
#include <QString>

// A multipart/form-data body built in memory: text fields and files, in the order added.
class MultipartFormData {
public:
    MultipartFormData();

    void AddFormField(const QString& name, const QString& value);
    void AddFile(const QString& name, const QString& fileName, const QByteArray& content,
                 const QString& contentType = QStringLiteral("application/octet-stream"));

    // "multipart/form-data; boundary=..." with this form's boundary.
    QString RequestContentType() const;
    // The encoded parts followed by the closing boundary.
    QByteArray Body() const;

private:
    void AddPart(const QByteArray& disposition, const QByteArray& extraHeaders, const QByteArray& content);

    QByteArray boundary;
    QByteArray parts;
};
