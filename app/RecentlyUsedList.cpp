/*
 * Records file uses in the shared XBEL list by copying the list token by token with namespace
 * processing off, changing only the bookmark whose href is the file's URL or adding one just
 * before the root closes. AddRecentlyUsed builds one RecentUse, runs ListCopier over the file or
 * over an empty list, and writes the copy through QSaveFile; ClearRecentlyUsed writes the empty
 * list. A copy that fails is never written.
 */
#include "RecentlyUsedList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "XdgDirectories.h"

namespace {

const QString bookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString mimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

// In UTC with milliseconds, so every time written lies in one zone, whatever zone the caller's
// value holds.
QString Timestamp(const QDateTime& when) {
    return when.toUTC().toString(Qt::ISODateWithMs);
}

// What is written for one use of one file. Elements are written by their prefixed names:
// the list is copied without namespace processing, so its own declarations stay in force.
struct RecentUse {
    QString href;
    QString mimeType;
    QString application;
    QString exec;
    QString time;

    void WriteApplication(QXmlStreamWriter& writer, int count) const {
        writer.writeEmptyElement(QStringLiteral("bookmark:application"));
        writer.writeAttribute(QStringLiteral("name"), application);
        writer.writeAttribute(QStringLiteral("exec"), exec);
        writer.writeAttribute(QStringLiteral("modified"), time);
        writer.writeAttribute(QStringLiteral("count"), QString::number(count));
    }

    // The three end calls close bookmark:applications, metadata and info in that order; the one
    // application record starts at count 1.
    void WriteInfo(QXmlStreamWriter& writer) const {
        writer.writeStartElement(QStringLiteral("info"));
        writer.writeStartElement(QStringLiteral("metadata"));
        writer.writeAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
        writer.writeEmptyElement(QStringLiteral("mime:mime-type"));
        writer.writeAttribute(QStringLiteral("type"), mimeType);
        writer.writeStartElement(QStringLiteral("bookmark:applications"));
        WriteApplication(writer, 1);
        writer.writeEndElement();
        writer.writeEndElement();
        writer.writeEndElement();
    }

    void WriteBookmark(QXmlStreamWriter& writer) const {
        writer.writeStartElement(QStringLiteral("bookmark"));
        writer.writeAttribute(QStringLiteral("href"), href);
        writer.writeAttribute(QStringLiteral("added"), time);
        writer.writeAttribute(QStringLiteral("modified"), time);
        writer.writeAttribute(QStringLiteral("visited"), time);
        WriteInfo(writer);
        writer.writeEndElement();
    }
};

// Attributes named in values are dropped and the values appended after the rest. Given modified
// and visited, the attributes href, added, modified, visited become href, added, new modified, new
// visited; a name not yet present is simply added.
QXmlStreamAttributes WithValues(const QXmlStreamAttributes& attributes,
                                const QList<std::pair<QString, QString>>& values) {
    QXmlStreamAttributes changed;
    for (const QXmlStreamAttribute& attribute : attributes) {
        bool replaced = false;
        for (const auto& [name, value] : values)
            replaced = replaced || attribute.qualifiedName() == name;
        if (!replaced)
            changed.append(attribute);
    }
    for (const auto& [name, value] : values)
        changed.append(name, value);
    return changed;
}

// Copies the list token by token, updating the entry of use.href or adding one at the end.
class ListCopier {
public:
    ListCopier(const QByteArray& list, QByteArray& output, const RecentUse& use)
        : reader(list), writer(&output), use(use) {
        reader.setNamespaceProcessing(false);
    }

    // The copy is accepted only when the outermost element is xbel and the reader met no error; an
    // existing empty file has no root and is refused.
    bool Copy() {
        int depth = 0;
        bool sawRoot = false;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement()) {
                sawRoot = sawRoot || (depth == 0 && reader.qualifiedName() == u"xbel");
                ++depth;
                CopyStart();
            } else if (reader.isEndElement()) {
                --depth;
                CopyEnd(depth);
            } else if (!reader.hasError()) {
                writer.writeCurrentToken(reader);
            }
        }
        return sawRoot && !reader.hasError();
    }

private:
    void CopyStart() {
        const auto name = reader.qualifiedName();
        // Matched as written, so an entry counts only when it holds the same encoded file URL that
        // AddRecentlyUsed builds.
        if (name == u"bookmark" && reader.attributes().value(QStringLiteral("href")) == use.href) {
            // found keeps CopyEnd from adding a second bookmark for the file at the root's end.
            inEntry = found = true;
            WriteStart(WithValues(reader.attributes(),
                                  {{QStringLiteral("modified"), use.time}, {QStringLiteral("visited"), use.time}}));
        } else if (inEntry && name == u"bookmark:application" &&
                   reader.attributes().value(QStringLiteral("name")) == use.application) {
            applicationWritten = true;
            // This program's record inside the entry counts one more use: 3 becomes 4, and a
            // missing or non-numeric count becomes 1.
            const int count = reader.attributes().value(QStringLiteral("count")).toInt() + 1;
            WriteStart(WithValues(reader.attributes(), {{QStringLiteral("modified"), use.time},
                                                        {QStringLiteral("count"), QString::number(count)}}));
        } else {
            WriteStart(reader.attributes());
        }
    }

    // Written by hand: the stream writer's own copy drops the prefixes of element names
    // when namespaces are not processed.
    void WriteStart(const QXmlStreamAttributes& attributes) {
        // Declarations are copied where they stood, so the prefixes the list declares stay bound
        // in the copy.
        writer.writeStartElement(reader.qualifiedName().toString());
        for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations())
            writer.writeNamespace(declaration.namespaceUri().toString(), declaration.prefix().toString());
        writer.writeAttributes(attributes);
    }

    // Runs before the end token is copied, so what it writes lands inside the closing element:
    // this program's record at the end of an entry's applications that lacked it, a whole info
    // block in an entry without applications, and a new bookmark at the root's end when none
    // matched.
    void CopyEnd(int depth) {
        const auto name = reader.qualifiedName();
        if (inEntry && name == u"bookmark:applications" && !applicationWritten) {
            use.WriteApplication(writer, 1);
            applicationWritten = true;
        } else if (inEntry && name == u"bookmark") {
            if (!applicationWritten)
                use.WriteInfo(writer);
            inEntry = false;
        } else if (depth == 0 && name == u"xbel" && !found) {
            use.WriteBookmark(writer);
        }
        writer.writeCurrentToken(reader);
    }

    QXmlStreamReader reader;
    QXmlStreamWriter writer;
    const RecentUse& use;
    bool inEntry = false;
    bool found = false;
    bool applicationWritten = false;
};

// The root declares both prefixes that RecentUse writes without declaring them.
QByteArray EmptyList() {
    return QByteArrayLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n      xmlns:bookmark=\"") +
           bookmarkNamespace.toUtf8() + QByteArrayLiteral("\"\n      xmlns:mime=\"") + mimeNamespace.toUtf8() +
           QByteArrayLiteral("\">\n</xbel>\n");
}

bool WriteList(const QString& listPath, const QByteArray& content) {
    QDir().mkpath(QFileInfo(listPath).absolutePath());
    // Taken before the save file exists: only a list made here is set readable and writable by its
    // owner alone.
    const bool isNew = !QFileInfo::exists(listPath);
    QSaveFile file(listPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (isNew)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(content);
    return file.commit();
}

}  // namespace

QString RecentlyUsedListPath() {
    return XdgDataHome() + QStringLiteral("/recently-used.xbel");
}

bool AddRecentlyUsed(const QString& listPath, const QString& filePath, const QString& applicationName,
                     const QDateTime& when) {
    const QFileInfo file(filePath);
    // The href is the absolute path as an encoded file URL, the exec line quotes the name followed
    // by %u, and QMimeDatabase names the file's type.
    const RecentUse use{QString::fromUtf8(QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded()),
                        QMimeDatabase().mimeTypeForFile(file).name(), applicationName,
                        QStringLiteral("'") + applicationName + QStringLiteral(" %u'"), Timestamp(when)};
    // With no list yet the copy runs over an empty one, so the first use makes a list with one
    // bookmark.
    QByteArray list = EmptyList();
    QFile existing(listPath);
    if (existing.exists()) {
        // An existing list that cannot be opened returns false and nothing is written.
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        list = existing.readAll();
    }
    QByteArray output;
    if (!ListCopier(list, output, use).Copy())
        return false;
    return WriteList(listPath, output);
}

bool ClearRecentlyUsed(const QString& listPath) {
    return WriteList(listPath, EmptyList());
}
