#include "Exception.h"
#include "XmlDocument.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

class XmlDocumentTest : public ::testing::Test {
protected:
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QString LoadRootText(const QByteArray& bytes) {
        const XmlDocument document = XmlDocument::LoadFromFile(WriteFile("document.xml", bytes));
        return document.Root().Text();
    }

    QTemporaryDir folder;
};

std::vector<XmlNode> ChildrenOf(const XmlNode& node) {
    std::vector<XmlNode> children;
    for (XmlNode child : node.Children())
        children.push_back(child);
    return children;
}

}  // namespace

TEST_F(XmlDocumentTest, ReadsTheEncodingThatTheDeclarationNames) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const QString expected = QStringLiteral("Été à Noël – “œuvre”");
    const std::vector<Case> cases = {
        {"no declaration (UTF-8)", expected.toUtf8().prepend("<t>").append("</t>")},
        {"UTF-8", QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><t>") + expected.toUtf8() + "</t>"},
        {"windows-1252",
         QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><t>\xC9t\xE9 \xE0 No\xEBl \x96 \x93\x9C"
                    "uvre\x94</t>")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadRootText(c.bytes), expected) << c.name;

    const QByteArray latin1("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>\xC9t\xE9 \xE0 No\xEBl</t>");
    EXPECT_EQ(LoadRootText(latin1), QStringLiteral("Été à Noël"));
}

TEST_F(XmlDocumentTest, GivesChildrenInOrderWithTheirKindsAndWrittenNames) {
    const XmlDocument document = XmlDocument::LoadFromFile(WriteFile(
        "kinds.xml", "<rss xmlns:media=\"http://search.yahoo.com/mrss/\"><item>texte<!-- note --><![CDATA[<b>]]>"
                     "<media:thumbnail url=\"a.png\"/><undeclared:tag/><?pi x?></item></rss>"));
    const XmlNode root = document.Root();
    EXPECT_EQ(root.Name(), "rss");
    EXPECT_EQ(root.Kind(), XmlNodeKind::Element);
    const std::vector<XmlNode> items = ChildrenOf(root);
    ASSERT_EQ(items.size(), 1u);
    const std::vector<XmlNode> children = ChildrenOf(items[0]);
    ASSERT_EQ(children.size(), 6u);
    const std::vector<std::pair<XmlNodeKind, QString>> expected = {
        {XmlNodeKind::Text, "#text"},
        {XmlNodeKind::Comment, "#comment"},
        {XmlNodeKind::CData, "#cdata-section"},
        {XmlNodeKind::Element, "media:thumbnail"},
        {XmlNodeKind::Element, "undeclared:tag"},
        {XmlNodeKind::ProcessingInstruction, "pi"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(children[i].Kind(), expected[i].first) << i;
        EXPECT_EQ(children[i].Name(), expected[i].second) << i;
    }
    EXPECT_EQ(children[0].Text(), "texte");
    EXPECT_EQ(children[1].Text(), " note ");
    EXPECT_EQ(children[2].Text(), "<b>");
    // The comment and the processing instruction add nothing to the element's text.
    EXPECT_EQ(items[0].Text(), "texte<b>");
}

TEST_F(XmlDocumentTest, TextJoinsTextAndCDataOfTheWholeSubtree) {
    const XmlDocument document = XmlDocument::LoadFromFile(WriteFile(
        "text.xml",
        "<r><a>\n  <![CDATA[<p>Bonjour</p>]]>\n</a><b>un <i>deux</i> &amp; trois</b><c/><d></d></r>"));
    const std::vector<XmlNode> children = ChildrenOf(document.Root());
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0].Text(), "\n  <p>Bonjour</p>\n");
    EXPECT_EQ(children[1].Text(), "un deux & trois");
    EXPECT_EQ(children[2].Text(), "");
    EXPECT_EQ(children[3].Text(), "");
}

TEST_F(XmlDocumentTest, ReadsAttributesByTheirExactWrittenName) {
    const XmlDocument document = XmlDocument::LoadFromFile(
        WriteFile("attributes.xml", "<r xml:base=\"http://b/\"><guid isPermaLink=\"true\" href=\"\">x</guid></r>"));
    const XmlNode root = document.Root();
    const XmlNode guid = root.FirstChild();
    EXPECT_TRUE(guid.HasAttribute("isPermaLink"));
    EXPECT_EQ(guid.Attribute("isPermaLink"), "true");
    EXPECT_FALSE(guid.HasAttribute("ispermalink"));
    EXPECT_TRUE(guid.HasAttribute("href"));
    EXPECT_EQ(guid.Attribute("href"), "");
    EXPECT_FALSE(guid.HasAttribute("url"));
    EXPECT_EQ(guid.Attribute("url"), "");
    EXPECT_TRUE(root.HasAttribute("xml:base"));
    EXPECT_FALSE(root.HasAttribute("base"));
    EXPECT_EQ(root.Attribute("xml:base"), "http://b/");
}

TEST_F(XmlDocumentTest, NullNodeGivesEmptyValues) {
    const XmlNode node;
    EXPECT_TRUE(node.IsNull());
    EXPECT_EQ(node.Name(), "");
    EXPECT_EQ(node.Text(), "");
    EXPECT_TRUE(node.FirstChild().IsNull());
    EXPECT_FALSE(node.HasAttribute("href"));
}

TEST_F(XmlDocumentTest, RejectsDocumentsThatCannotBeRead) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"blank", QByteArray("  \n")},
        {"HTML error page", QByteArray("<html><body><p>Not found<br></body></html>")},
        {"undefined entity", QByteArray("<rss><title>a&nbsp;b</title></rss>")},
        {"unclosed", QByteArray("<rss><channel>")},
        {"text only", QByteArray("not xml at all")},
    };
    for (const Case& c : cases) {
        const QString path = WriteFile("bad.xml", c.bytes);
        try {
            XmlDocument::LoadFromFile(path);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const Exception& error) {
            EXPECT_TRUE(error.Message.contains(path)) << c.name << ": " << error.what();
        }
    }
    EXPECT_THROW(XmlDocument::LoadFromFile(folder.filePath("missing.xml")), Exception);
}

TEST_F(XmlDocumentTest, RefusesAnEntityExpansionBomb) {
    QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lollollollollollollollollollol\">\n";
    bomb += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
    for (int level = 2; level <= 9; ++level)
        bomb += QByteArray("<!ENTITY lol") + QByteArray::number(level) + " \"" +
                QByteArray("&lol" + QByteArray::number(level - 1) + ";").repeated(10) + "\">\n";
    bomb += "]>\n<lolz>&lol9;</lolz>\n";
    EXPECT_THROW(XmlDocument::LoadFromFile(WriteFile("bomb.xml", bomb)), Exception);
}

TEST_F(XmlDocumentTest, LoadsNoExternalEntity) {
    const QString secret = WriteFile("secret.txt", "SECRET-CONTENT");
    const QByteArray document = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY ext SYSTEM \"file://" +
                                secret.toUtf8() + "\">]>\n<r><t>avant &ext; apres</t></r>";
    try {
        const XmlDocument loaded = XmlDocument::LoadFromFile(WriteFile("external.xml", document));
        EXPECT_FALSE(loaded.Root().Text().contains("SECRET")) << loaded.Root().Text().toStdString();
    } catch (const Exception&) {
        SUCCEED() << "refusing the document is as safe as leaving the entity out";
    }
}
