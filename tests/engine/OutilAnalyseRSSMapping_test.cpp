/*
 * Tests how the analyser maps parsed feed documents into its store. Each fixture test builds a
 * TAnalyseRSS on its own temporary folder with one user feed, maps a document through
 * AnalyseChannel and then AnalyseItems, and compares the stored items and the feed's domain with
 * expected values. ExpectStored checks every stored field of every expected item. For an item
 * without a date, it checks that the stored date falls within the mapping's time window. The
 * corpus test reads each document a second time with QXmlStreamReader, so that refusals and stored
 * texts can be checked against an independent parser.
 */
#include "Exception.h"
#include "OutilAnalyseRSS.h"
#include "TDataModule.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace {

TDateTime At(int year, int month, int day, int hour, int minute, int second) {
    // Adds the day number from EncodeDate to the time of day from EncodeTime, with milliseconds
    // fixed at zero, so that expected dates can be written as whole seconds.
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
}

QString Fixture(const QString& name) {
    // The macro is a string literal, so it is joined with "/feeds/" at compile time.
    return QStringLiteral(CORVANELLE_TEST_DATA_DIR "/feeds/") + name;
}

// One analyser on a fresh store in its own folder, with one feed to map documents into.
class MappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // gtest builds a new fixture for each test, so every test gets a fresh folder and store.
        analyser = std::make_unique<TAnalyseRSS>(folder.path() + "/");
        analyser->FeedID = analyser->Store->AddFeed(FeedType::User, "Essai", "http://essai.example/feed");
        ASSERT_GT(analyser->FeedID, 0);
        // "avant" marks the domain as untouched: a test that expects "avant" proves that the
        // mapping did not write a domain.
        analyser->Store->SetFeedDomain(analyser->FeedID, "avant");
    }

    // Maps the document as a poll does: the channel first, then the items.
    void Map(const XmlDocument& document) {
        analyser->AnalyseChannel(document.Root());
        // Every document mapped through this fixture is expected to make AnalyseItems return 0.
        EXPECT_EQ(analyser->AnalyseItems(document.Root()), 0);
    }
    void MapFile(const QString& path) { Map(XmlDocument::LoadFromFile(path)); }
    void MapText(const QByteArray& text) { Map(XmlDocument::LoadFromBytes(text, "document.xml")); }

    // Stored items by identity.
    std::map<QString, std::unique_ptr<TInfoNotification>> Stored() {
        std::map<QString, std::unique_ptr<TInfoNotification>> items;
        // Keyed by GetMD5, so two stored items with one identity keep only the last.
        // ExpectStored's size check then reports the shortfall.
        for (auto& item : analyser->Store->GetFeedNotifications(analyser->FeedID, -1))
            items[item->GetMD5()] = std::move(item);
        return items;
    }
    QString Domain() { return analyser->Store->GetFeedDomain(analyser->FeedID); }

    // Declared before analyser, so the folder is created first and removed only after the analyser
    // is destroyed.
    QTemporaryDir folder;
    std::unique_ptr<TAnalyseRSS> analyser;
};

struct StoredItem {
    QString identity;
    QString title;
    QString url;
    QString image;
    QString description;
    // nullopt means the item is expected to carry the time of the mapping, checked against the
    // before and after readings.
    std::optional<TDateTime> date;  // none: the time of the mapping
};

void ExpectStored(const std::map<QString, std::unique_ptr<TInfoNotification>>& stored,
                  const std::vector<StoredItem>& expected, TDateTime before, TDateTime after) {
    // Equal sizes together with the lookups below ensure that no item beyond the expected ones was
    // stored.
    EXPECT_EQ(stored.size(), expected.size());
    for (const StoredItem& item : expected) {
        const auto found = stored.find(item.identity);
        // ASSERT returns from this void helper, so the remaining expected items are skipped after
        // the first missing identity.
        ASSERT_NE(found, stored.end()) << item.identity.toStdString();
        const TInfoNotification& record = *found->second;
        EXPECT_EQ(record.GetTitle(), item.title) << item.identity.toStdString();
        EXPECT_EQ(record.GetURL(), item.url) << item.identity.toStdString();
        EXPECT_EQ(record.GetURLImage(), item.image) << item.identity.toStdString();
        EXPECT_EQ(record.GetDescription(), item.description) << item.identity.toStdString();
        EXPECT_EQ(record.GetNew(), ItemState::Unnotified) << item.identity.toStdString();
        if (item.date) {
            EXPECT_EQ(record.GetDatePub(), *item.date) << item.identity.toStdString();
        } else {
            // The small tolerance on the raw values absorbs rounding between the Now() readings
            // and the stored date.
            EXPECT_GE(record.GetDatePub().Value(), before.Value() - 1e-6) << item.identity.toStdString();
            EXPECT_LE(record.GetDatePub().Value(), after.Value() + 1e-6) << item.identity.toStdString();
        }
    }
}

// What a second, independent parser reads from a document: whether it is well-formed, and
// the text content of every element (its text and CDATA, descendants included).
struct IndependentReading {
    bool wellFormed = false;
    std::set<QString> elementTexts;
};

IndependentReading ReadIndependently(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as not well-formed, with no element texts.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader reader(&file);
    // Prefixes are left unresolved, so prefixed names such as atom:link are read as written.
    reader.setNamespaceProcessing(false);
    IndependentReading reading;
    std::vector<QString> open;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            // One text buffer is pushed for each open element. The buffer stack mirrors the
            // element nesting.
            open.emplace_back();
        } else if (reader.isCharacters() && !open.empty()) {
            // Characters, including CDATA, are appended to every open element, so ancestors
            // collect their descendants' text. For <item><title>A</title>B</item>, the set gets
            // "A" and "AB".
            for (QString& text : open)
                text += reader.text();
        } else if (reader.isEndElement() && !open.empty()) {
            // On a close, the innermost buffer is complete and is recorded.
            reading.elementTexts.insert(open.back());
            open.pop_back();
        }
    }
    // hasError also covers a document that ends early, such as an unclosed root.
    reading.wellFormed = !reader.hasError();
    return reading;
}

bool IsCleanedTextOfAnElement(const QString& description, const IndependentReading& reading) {
    // Taken by value, because CleanDescription rewrites its argument in place and set elements
    // cannot be changed.
    for (QString text : reading.elementTexts) {
        TAnalyseRSS::CleanDescription(text);
        if (text == description)
            return true;
    }
    return false;
}

}  // namespace

TEST_F(MappingTest, StoresTheCompleteItemsOfAnRss2Channel) {
    const TDateTime before = Now();
    MapFile(Fixture("rss2_items.xml"));
    const TDateTime after = Now();
    EXPECT_EQ(Domain(), "https://journal.example/");
    // Items whose expected identity equals their link had that link taken as their identity. Items
    // expected with an empty URL keep an empty link field.
    ExpectStored(Stored(),
                 {
                     {"id-complet", "Complet avec enclosure", "https://journal.example/complet",
                      "https://journal.example/audio/complet.mp3", " Premier paragraphe. ", At(2026, 1, 5, 10, 20, 30)},
                     {"id-avant", "Enclosure avant la description", "https://journal.example/avant", "",
                      "Texte sans image", At(2026, 1, 5, 11, 0, 0)},
                     {"https://journal.example/permanent", "Lien permanent", "https://journal.example/permanent", "",
                      "Échappé puis texte", At(2026, 1, 4, 8, 15, 0)},
                     {"https://journal.example/true", "Lien permanent True", "", "", "Pas de lien", std::nullopt},
                     {"id-media", "Titre média", "", "", "Résumé iTunes", std::nullopt},
                     {"id-parent", "Imbriqué", "", "", "Parent", std::nullopt},
                 },
                 before, after);
}

TEST_F(MappingTest, StoresRss1ItemsBesideTheChannel) {
    const TDateTime before = Now();
    MapFile(Fixture("rss1_items.xml"));
    const TDateTime after = Now();
    EXPECT_EQ(Domain(), "https://revue.example/");
    ExpectStored(
        Stored(),
        {{"revue-2", "Avec identifiant é", "https://revue.example/2", "", "Café crème & croissant", std::nullopt}},
        before, after);
}

TEST_F(MappingTest, StoresAtomEntriesAndLeavesTheDomain) {
    const TDateTime before = Now();
    MapFile(Fixture("atom_entries.xml"));
    const TDateTime after = Now();
    // An Atom document leaves the domain that SetUp set.
    EXPECT_EQ(Domain(), "avant");
    ExpectStored(Stored(),
                 {
                     {"urn:carnet:complete", "Entrée complète", "https://carnet.example/complete", "",
                      "Résumé de l'entrée", At(2026, 1, 6, 11, 21, 31)},
                     {"urn:carnet:liens", "Plusieurs liens", "https://carnet.example/b", "", "Le dernier lien décide",
                      std::nullopt},
                     {"urn:carnet:vide", "Dernier lien vide", "", "", "Sans lien", std::nullopt},
                 },
                 before, after);
}

TEST_F(MappingTest, TakesTheDomainFromTheFirstChannelChildHoldingLink) {
    struct Case {
        const char* name;
        QByteArray document;
        QString domain;
    };
    // Each case gives the domain expected after mapping its document, with "avant" meaning that
    // nothing was written.
    const std::vector<Case> cases = {
        {"self link first",
         "<rss xmlns:atom=\"http://www.w3.org/2005/Atom\"><channel><atom:link href=\"x\"/>"
         "<link>https://site.example/</link></channel></rss>",
         ""},
        {"link text unchanged", "<rss><channel><title>t</title><link> https://site.example </link></channel></rss>",
         " https://site.example "},
        {"no link child", "<rss><channel><title>t</title><image><link>i</link></image></channel></rss>", "avant"},
        {"Channel in capitals", "<rss><Channel><LINK>L</LINK></Channel></rss>", "L"},
        {"prefixed channel", "<r:rss xmlns:r=\"u\"><r:channel><r:link>L</r:link></r:channel></r:rss>", "avant"},
        {"the last channel wins",
         "<root><a><channel><link>1</link></channel></a><b><channel><link>2</link>"
         "</channel></b></root>",
         "2"},
        {"the root is never a channel", "<channel><link>L</link></channel>", "avant"},
        {"processing instruction first", "<rss><channel><?link http://a/?><link>L</link></channel></rss>", "http://a/"},
        {"kept to the cap of a stored text",
         "<rss><channel><link>" + QByteArray((1 << 20) + 10, 'x') + "</link></channel></rss>", QString(1 << 20, u'x')},
    };
    for (const Case& c : cases) {
        // All cases share one feed, so the domain is reset; otherwise a case that writes nothing
        // would see the previous case's value.
        analyser->Store->SetFeedDomain(analyser->FeedID, "avant");
        MapText(c.document);
        EXPECT_EQ(Domain(), c.domain) << c.name;
    }
}

// Attributes that the internal subset declares with a default value are read like written
// ones; a DTD outside the document is never read for them.
TEST_F(MappingTest, ReadsAttributeDefaultsOfTheDocumentType) {
    struct Case {
        const char* name;
        QByteArray doctype;
        QByteArray link;
        QString url;
    };
    const QByteArray attributeList = "<!DOCTYPE rss [<!ATTLIST link href CDATA \"https://def.example.org/\">]>";
    // The external DTD case expects an empty URL, so the default declared in that file must not be
    // applied.
    const std::vector<Case> cases = {
        {"a default of the internal subset", attributeList, "<link/>", "https://def.example.org/"},
        {"a written value wins", attributeList, "<link href=\"https://propre.example/\"/>", "https://propre.example/"},
        {"a default of another element", "<!DOCTYPE rss [<!ATTLIST guid href CDATA \"https://def.example.org/\">]>",
         "<link/>", ""},
        {"an external DTD is not read",
         "<!DOCTYPE rss SYSTEM \"" + QByteArray(CORVANELLE_TEST_DATA_DIR) + "/feeds/link-default.dtd\">", "<link/>",
         ""},
    };
    for (const Case& c : cases) {
        // Each case's name is its item's guid, so all documents can be mapped first and their
        // items found by name afterwards.
        MapText(c.doctype + "<rss><channel><item><title>T</title><guid>" + c.name +
                "</guid><description>D</description>" + c.link + "</item></channel></rss>");
    }
    const auto stored = Stored();
    for (const Case& c : cases) {
        const auto item = stored.find(c.name);
        ASSERT_NE(item, stored.end()) << c.name;
        EXPECT_EQ(item->second->GetURL(), c.url) << c.name;
    }
}

TEST_F(MappingTest, IgnoresPrefixedItemsAndARootEntry) {
    const QByteArray item = "<title>T</title><guid>G</guid><description>D</description>";
    // The two replacements turn "<title>" into "<rss:title>". They turn "</title>" first into
    // "<rss:/title>" and then into "</rss:title>", so every tag of the item gets the prefix.
    MapText("<rss:rss xmlns:rss=\"http://purl.org/rss/1.0/\"><rss:channel><rss:item>" +
            QByteArray(item).replace("<", "<rss:").replace("<rss:/", "</rss:") + "</rss:item></rss:channel></rss:rss>");
    MapText("<entry>" + item + "</entry>");
    // Neither the prefixed RSS 1.0 item nor a root entry element is stored.
    EXPECT_TRUE(Stored().empty());
    MapText("<rss><channel><Item>" + item + "</Item></channel></rss>");
    // An item element in capitals is stored.
    EXPECT_EQ(Stored().size(), 1u);
}

// Public feed documents of many producers: none may crash the reading; a document that is
// not well-formed fails with Exception; the items stored carry the texts of their elements.
TEST(FeedCorpus, MapsEveryDocumentIntoAFreshStore) {
    const QString corpus = QStringLiteral(CORVANELLE_CORPUS_DIR);
    // Without a corpus the test is skipped rather than failed.
    if (!QDir(corpus).exists())
        GTEST_SKIP() << "feed corpus not found at " << corpus.toStdString() << "; nothing to read";
    QTemporaryDir folder;
    int documents = 0;
    int failures = 0;
    int storedItems = 0;
    QDirIterator files(corpus, {"*.xml"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        ++documents;
        // The running document count names a new subfolder, so each document is mapped into a
        // store of its own.
        TAnalyseRSS analyser(folder.filePath(QString::number(documents)) + "/");
        analyser.FeedID = analyser.Store->AddFeed(FeedType::User, "Corpus", path);
        const IndependentReading reading = ReadIndependently(path);
        try {
            const XmlDocument document = XmlDocument::LoadFromFile(path);
            analyser.AnalyseChannel(document.Root());
            analyser.AnalyseItems(document.Root());
        } catch (const Exception& error) {
            ++failures;
            EXPECT_FALSE(reading.wellFormed) << "a well-formed document was refused: " << error.what();
            continue;
        }
        // The reverse holds too: a document the analyser accepted must be well-formed.
        EXPECT_TRUE(reading.wellFormed) << "a document that is not well-formed was read: " << path.toStdString();
        for (const auto& item : analyser.Store->GetFeedNotifications(analyser.FeedID, -1)) {
            ++storedItems;
            const std::string where = path.toStdString() + " / " + item->GetMD5().toStdString();
            EXPECT_FALSE(item->GetTitle().isEmpty()) << where;
            EXPECT_FALSE(item->GetMD5().isEmpty()) << where;
            EXPECT_FALSE(item->GetDescription().isEmpty()) << where;
            // Title and identity must each equal the full text of some element. The description
            // only has to match an element's text after CleanDescription.
            EXPECT_TRUE(reading.elementTexts.count(item->GetTitle())) << where;
            EXPECT_TRUE(reading.elementTexts.count(item->GetMD5())) << where;
            EXPECT_TRUE(IsCleanedTextOfAnElement(item->GetDescription(), reading)) << where;
            // Cleaned descriptions are expected to contain no newlines and no tabs.
            EXPECT_FALSE(item->GetDescription().contains(u'\n')) << where;
            EXPECT_FALSE(item->GetDescription().contains(u'\t')) << where;
        }
    }
    std::printf("corpus: %d documents, %d items stored, %d documents refused\n", documents, storedItems, failures);
    EXPECT_GT(documents, 0);
    // At least one item must be stored across the corpus, so the checks above cannot all pass
    // vacuously.
    EXPECT_GT(storedItems, 0);
}
