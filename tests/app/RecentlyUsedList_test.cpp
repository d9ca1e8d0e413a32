/*
 * Tests the functions that keep the desktop recently-used list: adding a file creates or updates
 * it, clearing empties it, and damaged lists are left untouched. Each test works inside a
 * TemporaryXdgHome, makes files there with InHome, and reads the list back with ReadList, which
 * parses entries with their namespaces. The fixture's list path must match what
 * RecentlyUsedListPath reports under that temporary data home.
 */
#include "RecentlyUsedList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>

#include "TemporaryXdgHome.h"
#include "kqzDialogsMolv.h"

namespace {

// A file that cannot be opened gives an empty array instead of an error.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Application {
    QString name;
    int count;
};

// Dates stay as the file's text, so tests compare them with
// QDateTime::toString(Qt::ISODateWithMs).
struct Bookmark {
    QString href;
    QString added;
    QString modified;
    QString mimeType;
    QList<Application> applications;
};

// The entries of a list, read with namespaces as any desktop reads them.
QList<Bookmark> ReadList(const QString& path) {
    const QString bookmarkNamespace = "http://www.freedesktop.org/standards/desktop-bookmarks";
    const QString mimeNamespace = "http://www.freedesktop.org/standards/shared-mime-info";
    QList<Bookmark> bookmarks;
    QXmlStreamReader reader(ReadFile(path));
    while (!reader.atEnd()) {
        // Only start tags matter; text and end tags are passed over.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attributes = reader.attributes();
        // An unnamespaced bookmark starts an entry; namespaced elements seen before any bookmark
        // are skipped, and later ones attach to the last entry.
        if (reader.name() == u"bookmark" && reader.namespaceUri().isEmpty())
            bookmarks << Bookmark{attributes.value("href").toString(),
                                  attributes.value("added").toString(),
                                  attributes.value("modified").toString(),
                                  {},
                                  {}};
        else if (bookmarks.isEmpty())
            continue;
        else if (reader.name() == u"mime-type" && reader.namespaceUri() == mimeNamespace)
            bookmarks.last().mimeType = attributes.value("type").toString();
        else if (reader.name() == u"application" && reader.namespaceUri() == bookmarkNamespace)
            bookmarks.last().applications
                << Application{attributes.value("name").toString(), attributes.value("count").toInt()};
    }
    // A parse error fails the test but still returns the entries read so far, and prints the file
    // for diagnosis.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << ReadFile(path).toStdString();
    return bookmarks;
}

class RecentlyUsedListTest : public ::testing::Test {
protected:
    // Writes one short line so the file exists with content before it is added.
    QString InHome(const QString& name) const {
        QString path = xdg.Path() + "/home/" + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("0 HEAD\n");
        return path;
    }
    // Percent-encoded file URL, as the list stores it: a space becomes %20 and é its UTF-8
    // escapes.
    static QString Href(const QString& path) { return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()); }

    TemporaryXdgHome xdg;
    QString list = xdg.Path() + "/data/recently-used.xbel";
    // Fixed UTC times one minute apart, so added and modified can be told apart.
    QDateTime first = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    QDateTime second = first.addSecs(60);
};

TEST_F(RecentlyUsedListTest, FirstAddCreatesAPrivateList) {
    const QString file = InHome("notes de famille.txt");
    AddToRecentDocs(file);
    EXPECT_EQ(RecentlyUsedListPath(), list);
    const QList<Bookmark> bookmarks = ReadList(list);
    ASSERT_EQ(bookmarks.size(), 1);
    EXPECT_EQ(bookmarks[0].href, Href(file));
    EXPECT_EQ(bookmarks[0].mimeType, "text/plain");
    ASSERT_EQ(bookmarks[0].applications.size(), 1);
    EXPECT_EQ(bookmarks[0].applications[0].count, 1);
    // Neither group nor others may read the list.
    EXPECT_EQ(QFile::permissions(list) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(RecentlyUsedListTest, AddKeepsOtherEntriesAndUpdatesARepeatedOne) {
    QDir().mkpath(xdg.Path() + "/data");
    // The copied list already holds a foreign entry with count 3 and a group; it must survive the
    // adds unchanged.
    ASSERT_TRUE(QFile::copy(QString(CORVANELLE_TEST_DATA_DIR) + "/recently-used.xbel", list));
    QFile::setPermissions(list, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString file = InHome("é.txt");

    // Two adds by notifier, then one by other: added stays at first, modified moves to second,
    // notifier counts 2 and other 1.
    ASSERT_TRUE(AddRecentlyUsed(list, file, "notifier", first));
    ASSERT_TRUE(AddRecentlyUsed(list, file, "notifier", second));
    ASSERT_TRUE(AddRecentlyUsed(list, file, "other", second));

    const QList<Bookmark> bookmarks = ReadList(list);
    ASSERT_EQ(bookmarks.size(), 2);
    EXPECT_EQ(bookmarks[0].href, "file:///home/ann/arbre%20g%C3%A9n%C3%A9alogique.ged");
    EXPECT_EQ(bookmarks[0].applications.size(), 1);
    EXPECT_EQ(bookmarks[0].applications[0].count, 3);
    EXPECT_TRUE(ReadFile(list).contains("<bookmark:group>Généalogie</bookmark:group>"));
    EXPECT_EQ(bookmarks[1].href, Href(file));
    EXPECT_EQ(bookmarks[1].added, first.toString(Qt::ISODateWithMs));
    EXPECT_EQ(bookmarks[1].modified, second.toString(Qt::ISODateWithMs));
    ASSERT_EQ(bookmarks[1].applications.size(), 2);
    EXPECT_EQ(bookmarks[1].applications[0].name, "notifier");
    EXPECT_EQ(bookmarks[1].applications[0].count, 2);
    EXPECT_EQ(bookmarks[1].applications[1].name, "other");
    EXPECT_EQ(bookmarks[1].applications[1].count, 1);
}

TEST_F(RecentlyUsedListTest, UnreadableListIsLeftAlone) {
    QDir().mkpath(xdg.Path() + "/data");
    // An unclosed document, text that is not XML, and a wrong root element.
    for (const QByteArray& damaged : {QByteArray("<xbel version=\"1.0\"><bookmark href=\"a\">"),
                                      QByteArray("not xml at all"), QByteArray("<other/>")}) {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();
        EXPECT_FALSE(AddRecentlyUsed(list, InHome("a.txt"), "notifier", first));
        // A refused add leaves the file byte for byte as it was.
        EXPECT_EQ(ReadFile(list), damaged);
    }
}

TEST_F(RecentlyUsedListTest, ClearEmptiesTheList) {
    AddToRecentDocs(InHome("a.txt"));
    AddToRecentDocs(InHome("b.txt"));
    EXPECT_EQ(ReadList(list).size(), 2);
    ClearRecentDocs();
    EXPECT_TRUE(ReadList(list).isEmpty());
    // Clearing keeps an xbel document rather than deleting the file.
    EXPECT_TRUE(ReadFile(list).contains("<xbel"));
}

}  // namespace
