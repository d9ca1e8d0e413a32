/*
 * Tests XmlDocument's loading from a file or from bytes and the XmlNode view it gives of the tree:
 * encodings, node kinds and names, gathered text, attributes and their defaults. It also covers
 * refusing documents that cannot be read or whose parse would cost far more than their size. The
 * fixture writes each case into a temporary folder. ExpectLoadOutcome checks a LoadCase both ways:
 * a loadable document must load, and a refused one must raise an Exception whose message holds the
 * file's path. Helpers in the anonymous namespaces build large documents from repeated pieces,
 * sized against the bounds XmlDocument publishes.
 */
#include "XmlDocument.h"
#include "Exception.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>
#include <cstdio>
#include <vector>

namespace {

// A document, and whether it loads or is refused.
struct LoadCase {
    const char* name;
    QByteArray bytes;
    bool loads;
};

class XmlDocumentTest : public ::testing::Test {
protected:
    // Opening WriteOnly truncates, so cases reuse one name; the file is closed when QFile leaves
    // scope, before the caller loads the path.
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

    // A refusal names the file.
    void ExpectLoadOutcome(const LoadCase& c) {
        const QString path = WriteFile("document.xml", c.bytes);
        try {
            const XmlDocument document = XmlDocument::LoadFromFile(path);
            // Reaching this line means the document loaded, which is a failure only for a case
            // marked refused.
            EXPECT_TRUE(c.loads) << c.name << " was loaded";
        } catch (const Exception& error) {
            EXPECT_FALSE(c.loads) << c.name << ": " << error.what();
            EXPECT_TRUE(error.Message.contains(path)) << c.name << ": " << error.what();
        }
    }

    QTemporaryDir folder;
};

// Copies the children into a vector so tests can count and index them.
std::vector<XmlNode> ChildrenOf(const XmlNode& node) {
    std::vector<XmlNode> children;
    for (XmlNode child : node.Children())
        children.push_back(child);
    return children;
}

}  // namespace

// The same text must decode alike from UTF-8 with or without a declaration and from windows-1252
// bytes. ISO-8859-1 is checked on a shorter text, without the dash and curly quotes.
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

// The tree keeps text, comment, CDATA, element and processing-instruction nodes in document order.
// Names are #text, #comment or #cdata-section, or the tag or target as written, prefix included;
// an undeclared prefix does not stop the load.
TEST_F(XmlDocumentTest, GivesChildrenInOrderWithTheirKindsAndWrittenNames) {
    const XmlDocument document = XmlDocument::LoadFromFile(
        WriteFile("kinds.xml",
                  "<rss xmlns:media=\"http://search.yahoo.com/mrss/\"><item>texte<!-- note --><![CDATA[<b>]]>"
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

// Text gathers every text and CDATA piece below the node, keeping the whitespace around CDATA and
// resolving &amp;. An empty element and a self-closed one both give empty text.
TEST_F(XmlDocumentTest, TextJoinsTextAndCDataOfTheWholeSubtree) {
    const XmlDocument document = XmlDocument::LoadFromFile(WriteFile(
        "text.xml", "<r><a>\n  <![CDATA[<p>Bonjour</p>]]>\n</a><b>un <i>deux</i> &amp; trois</b><c/><d></d></r>"));
    const std::vector<XmlNode> children = ChildrenOf(document.Root());
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0].Text(), "\n  <p>Bonjour</p>\n");
    EXPECT_EQ(children[1].Text(), "un deux & trois");
    EXPECT_EQ(children[2].Text(), "");
    EXPECT_EQ(children[3].Text(), "");
}

// Lookups are case-sensitive and use the prefixed name as written. A present empty attribute and
// an absent one both read as empty, so only HasAttribute tells them apart.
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
    // A default-constructed XmlNode is null, and each accessor shown returns an empty value or a
    // null node.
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
    // HTML with an unclosed br, an entity that XML does not predefine, an unclosed element, plain
    // text, and empty or blank input are each refused with the path in the message.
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
    // Each level repeats the one before ten times, so lol9 stands for 10^9 copies of the
    // 30-character lol, about 3×10^10 characters, from a document of about a kilobyte.
    QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lollollollollollollollollollol\">\n";
    bomb += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
    for (int level = 2; level <= 9; ++level)
        bomb += QByteArray("<!ENTITY lol") + QByteArray::number(level) + " \"" +
                QByteArray("&lol" + QByteArray::number(level - 1) + ";").repeated(10) + "\">\n";
    bomb += "]>\n<lolz>&lol9;</lolz>\n";
    EXPECT_THROW(XmlDocument::LoadFromFile(WriteFile("bomb.xml", bomb)), Exception);
}

namespace {

// A document whose entities expand far beyond its own size.
QByteArray EntityBlowUp(int entityLength, int referencesPerElement, int elements) {
    // The document holds the entity once plus three bytes per reference, while each description
    // expands to entityLength × referencesPerElement characters.
    QByteArray document = "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY a \"" + QByteArray(entityLength, 'x') +
                          "\">]>\n<rss><channel>";
    const QByteArray references = QByteArray("&a;").repeated(referencesPerElement);
    for (int element = 0; element < elements; ++element)
        document += "<item><title>t</title><description>" + references + "</description></item>";
    return document + "</channel></rss>";
}

}  // namespace

TEST_F(XmlDocumentTest, DocumentsThatExpandPastTheLimitsFailToLoad) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each document is under a hundred kilobytes, but each would expand to about 100 MB. That is
    // 50,000 × 2,000 characters in one description, 5,000 × 100 in each of 200 descriptions, or
    // 50,000 × 2,000 in one attribute value.
    const std::vector<Case> cases = {
        {"one description of 100 MB", EntityBlowUp(50000, 2000, 1)},
        {"200 descriptions of 500 KB", EntityBlowUp(5000, 100, 200)},
        {"an attribute of 100 MB", "<!DOCTYPE r [<!ENTITY a \"" + QByteArray(50000, 'x') + "\">]><r a=\"" +
                                       QByteArray("&a;").repeated(2000) + "\"/>"},
    };
    for (const Case& c : cases) {
        const QString path = WriteFile("blowup.xml", c.bytes);
        try {
            const XmlDocument document = XmlDocument::LoadFromFile(path);
            // Reports how much text an unexpected load produced.
            ADD_FAILURE() << c.name << " was loaded, root text of " << document.Root().Text().size() << " characters";
        } catch (const Exception& error) {
            EXPECT_TRUE(error.Message.contains(path)) << c.name << ": " << error.what();
        }
    }
}

namespace {

// A document whose one description refers `references` times to a ten-character entity:
// hardly any amplification, but each reference rereads the text before it.
QByteArray SmallEntityReferences(int references) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY a \"0123456789\">]>\n<rss><channel><item>"
           "<description>" +
           QByteArray("&a;").repeated(references) + "</description></item></channel></rss>";
}

QByteArray DeclaredEntities(int count) {
    QByteArray declarations;
    for (int index = 1; index <= count; ++index)
        declarations += "<!ENTITY e" + QByteArray::number(index) + " \"x\">";
    return declarations;
}

}  // namespace

// The count covers references in texts, in attributes, inside entities read once and to
// parameter entities in the document type; the predefined entities and character references
// are never counted.
TEST_F(XmlDocumentTest, RefusesDocumentsThatReferToTheirEntitiesTooOften) {
    // The cases sit either side of MaxEntityReferences. bound references load and bound + 1 are
    // refused, whether in text, in an attribute, or through b, which holds bound references to a;
    // with the one &b; that makes bound + 1.
    const int bound = XmlDocument::MaxEntityReferences;
    const std::vector<LoadCase> cases = {
        {"references up to the bound", SmallEntityReferences(bound), true},
        {"one reference past the bound", SmallEntityReferences(bound + 1), false},
        {"200,000 references", SmallEntityReferences(200000), false},
        {"references in an attribute",
         "<!DOCTYPE r [<!ENTITY a \"x\">]><r a=\"" + QByteArray("&a;").repeated(bound + 1) + "\"/>", false},
        {"references inside an entity",
         "<!DOCTYPE r [<!ENTITY a \"x\"><!ENTITY b \"" + QByteArray("&a;").repeated(bound) + "\">]><r>&b;</r>", false},
        {"declarations, which are no references", "<!DOCTYPE r [" + DeclaredEntities(bound + 1) + "]><r>&e1;&e2;</r>",
         true},
        {"parameter entities up to the bound",
         "<!DOCTYPE r [<!ENTITY % p \" \">" + QByteArray(" %p;").repeated(bound) + "]><r/>", true},
        {"parameter entities past the bound",
         "<!DOCTYPE r [<!ENTITY % p \" \">" + QByteArray(" %p;").repeated(bound + 1) + "]><r/>", false},
        {"predefined entities and character references",
         "<r>" + QByteArray("&amp;&lt;&gt;&quot;&apos;&#233;&#x20;").repeated(bound) + "</r>", true},
    };
    for (const LoadCase& c : cases)
        ExpectLoadOutcome(c);
    // LoadFromBytes takes the bytes and a name for messages; exactly bound references load and
    // expand to bound copies of the ten characters.
    const XmlDocument loaded = XmlDocument::LoadFromBytes(SmallEntityReferences(bound), "references.xml");
    EXPECT_EQ(loaded.Root().Text(), QString("0123456789").repeated(bound));
}

namespace {

// An element `name` whose start tag writes `count` attributes `prefix`N.
QByteArray ElementWithAttributes(const QByteArray& name, int count, const QByteArray& prefix = "a",
                                 const QByteArray& quote = "\"") {
    // All values are v and each name is prefix plus an index. quote lets a case use apostrophes
    // when the element sits inside a double-quoted entity value or attribute.
    QByteArray element = "<" + name;
    for (int index = 0; index < count; ++index)
        element += " " + prefix + QByteArray::number(index) + "=" + quote + "v" + quote;
    return element + "/>";
}

// `depth` nested elements declaring `perElement` namespaces each, around `inner` repeated.
QByteArray NestedNamespaces(int depth, int perElement, const QByteArray& inner, int count) {
    QByteArray start;
    QByteArray end;
    for (int level = 0; level < depth; ++level) {
        start += "<e";
        for (int index = 0; index < perElement; ++index)
            start += " xmlns:p" + QByteArray::number(level) + "_" + QByteArray::number(index) + "=\"u\"";
        start += ">";
        end += "</e>";
    }
    return start + inner.repeated(count) + end;
}

// `count` elements of 255 attributes of a prefix that the outermost of NestedNamespaces(250, 250)
// declares: the parser looks each attribute's prefix up through the 62,500 declarations in scope.
QByteArray PrefixedAttributesInNestedNamespaces(int count) {
    // Inserting at index 2 places xmlns:q right after the outermost '<e', so q is declared as far
    // as possible from where it is used.
    return NestedNamespaces(250, 250, ElementWithAttributes("q:a", 255, "q:a"), count).insert(2, " xmlns:q=\"u\"");
}

// An attribute declaration of `element` whose type lists `count` values: names, or notations
// when `type` is "NOTATION ".
QByteArray ListedValuesDeclaration(int count, const QByteArray& type = "", const QByteArray& element = "r") {
    QByteArrayList values;
    for (int index = 0; index < count; ++index)
        values += "t" + QByteArray::number(index);
    // For example, ListedValuesDeclaration(3) gives <!ATTLIST r k (t0|t1|t2) #IMPLIED>.
    return "<!ATTLIST " + element + " k " + type + "(" + values.join('|') + ") #IMPLIED>";
}

// A declaration of r whose list of `count` values comes from parameter entities of `perEntity`
// values each, referred to inside a declaration that a parameter entity holds.
QByteArray ListThroughParameterEntities(int count, int perEntity) {
    QByteArray entities;
    QByteArray references;
    // Values go in groups of perEntity, each held by a parameter entity p<first> and written with
    // a leading bar. The list in d reads (v|t0|t1...), one value more than count.
    for (int first = 0; first < count; first += perEntity) {
        QByteArray values;
        for (int index = first; index < std::min(count, first + perEntity); ++index)
            values += "|t" + QByteArray::number(index);
        const QByteArray name = "p" + QByteArray::number(first);
        entities += "<!ENTITY % " + name + " '" + values + "'>";
        // &#37; is the character reference for '%', so these stay plain text in d's value and
        // become parameter-entity references only when %d; is read.
        references += " &#37;" + name + ";";
    }
    return entities + "<!ENTITY % d \"<!ATTLIST r k (v" + references + ") #IMPLIED>\"> %d;";
}

// `count` declarations of elements l0, l1... each listing as many values as a list may hold.
QByteArray FullListsOfManyElements(int count) {
    QByteArray declarations;
    for (int index = 0; index < count; ++index)
        declarations += ListedValuesDeclaration(static_cast<int>(XmlDocument::MaxValuesPerAttributeList), "",
                                                "l" + QByteArray::number(index));
    return declarations;
}

// Text of printable ASCII characters in EBCDIC, code page 037.
QByteArray Ebcdic037(const QByteArray& ascii) {
    // One byte per character from ' ' to '~' in ASCII order, looked up at the character's offset
    // from the space, so only printable ASCII may be passed.
    static const QByteArray fromSpaceToTilde = QByteArray::fromHex(
        "405a7f7b5b6c507d4d5d5c4e6b604b61f0f1f2f3f4f5f6f7f8f97a5e4c7e6e6f7cc1c2c3c4c5c6c7c8c9d1d2d3d4d5d6d7d8d9e2e3e4e5"
        "e6e7e8e9bae0bbb06d79818283848586878889919293949596979899a2a3a4a5a6a7a8a9c04fd0a1");
    QByteArray bytes;
    for (const char character : ascii)
        bytes += fromSpaceToTilde[character - ' '];
    return bytes;
}

// Qt's encoder writes no byte order mark unless asked, which the UTF-16LE and UTF-32BE cases rely
// on.
QByteArray Encoded(QStringConverter::Encoding encoding, const QByteArray& utf8) {
    QStringEncoder encoder(encoding);
    return encoder(QString::fromUtf8(utf8));
}

QByteArray Utf16WithByteOrderMark(const QString& text) {
    // FF FE, then each UTF-16 unit low byte first, gives little-endian UTF-16 with its byte order
    // mark.
    QByteArray bytes("\xFF\xFE");
    for (const QChar unit : text) {
        bytes += static_cast<char>(unit.unicode() & 0xFF);
        bytes += static_cast<char>(unit.unicode() >> 8);
    }
    return bytes;
}

}  // namespace

// What substitution and defaults add, and the text that a reference joins (the parser reads
// it again to merge), are bounded by the document's size; so are the attributes of one start
// tag and the attribute declarations of one element, which the parser compares pairwise. A
// document past a bound is refused; its neighbour within it loads.
TEST_F(XmlDocumentTest, RefusesDocumentsWhoseParseWouldGrowFasterThanTheirSize) {
    const int references = XmlDocument::MaxEntityReferences;
    const auto over = static_cast<int>(XmlDocument::MaxAttributesPerElement) + 1;
    // A 1,000-byte namespace default declared once for a is given to every a. 40,000 empty a
    // elements, 160 kB of tags, would receive 40 MB, while 40 of them receive 40 kB.
    const QByteArray longDefault = "<!DOCTYPE r [<!ATTLIST a xmlns:n CDATA \"" + QByteArray(1000, 'u') + "\">]>";
    const QByteArray longAttributeDefault = "<!DOCTYPE r [<!ATTLIST a d CDATA \"" + QByteArray(1000, 'u') + "\">]>";
    const std::vector<LoadCase> cases = {
        {"references each joining a text of 40 kB",
         "<!DOCTYPE r [<!ENTITY a \"x\">]><r>" + QByteArray(40000, 't') + QByteArray("&a;").repeated(references) +
             "</r>",
         false},
        {"a few references joining that text",
         "<!DOCTYPE r [<!ENTITY a \"x\">]><r>" + QByteArray(40000, 't') + QByteArray("&a;").repeated(100) + "</r>",
         true},
        {"parameter entities adding 40 MB",
         "<!DOCTYPE r [<!ENTITY % p \"" + QByteArray(20000, ' ') + "\">" + QByteArray("%p;").repeated(references) +
             "]><r/>",
         false},
        {"a namespace default given to 40,000 elements",
         longDefault + "<r>" + QByteArray("<a/>").repeated(40000) + "</r>", false},
        {"the namespace default given to 40 elements", longDefault + "<r>" + QByteArray("<a/>").repeated(40) + "</r>",
         true},
        {"an attribute default given to 40,000 elements",
         longAttributeDefault + "<r>" + QByteArray("<a/>").repeated(40000) + "</r>", false},
        {"elements looked up through 62,500 namespaces in scope", NestedNamespaces(250, 250, "<a/>", 10000), false},
        {"a few elements looked up through them", NestedNamespaces(250, 250, "<a/>", 100), true},
        {"elements whose namespace is declared 250 elements up",
         "<r xmlns=\"urn:a\">" + QByteArray("<x>").repeated(250) + QByteArray("<y/>").repeated(600000) +
             QByteArray("</x>").repeated(250) + "</r>",
         false},
        {"a few such elements",
         "<r xmlns=\"urn:a\">" + QByteArray("<x>").repeated(250) + QByteArray("<y/>").repeated(1000) +
             QByteArray("</x>").repeated(250) + "</r>",
         true},
        {"prefixed attributes looked up through them", PrefixedAttributesInNestedNamespaces(10), false},
        {"one element of prefixed attributes looked up through them", PrefixedAttributesInNestedNamespaces(1), true},
        {"attributes up to the bound", ElementWithAttributes("r", over - 1), true},
        {"one attribute past the bound", ElementWithAttributes("r", over), false},
        {"namespace declarations past the bound", ElementWithAttributes("r", over, "xmlns:n"), false},
        {"past the bound in an inner element", "<r><a>t</a>" + ElementWithAttributes("b", over, "a", "'") + "</r>",
         false},
        {"equal signs in values, comments, CDATA and instructions",
         "<r a=\"" + QByteArray("x=y ").repeated(over) + "\"><!--" + QByteArray("b=c ").repeated(over) +
             "--><![CDATA[" + QByteArray("d=e ").repeated(over) + "]]><?p " + QByteArray("f=g ").repeated(over) + "?>" +
             QByteArray("h=i ").repeated(over) + "</r>",
         true},
        {"past the bound in an entity's element",
         "<!DOCTYPE r [<!ENTITY e \"" + ElementWithAttributes("a", over, "a", "'") + "\">]><r>&e;</r>", false},
        {"attribute declarations of one element past the bound",
         "<!DOCTYPE r [" +
             ElementWithAttributes("!ATTLIST r", over).replace("=\"v\"", " CDATA #IMPLIED").replace("/>", ">") +
             "]><r/>",
         false},
        {"past the bound in UTF-16",
         Utf16WithByteOrderMark(
             QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + ElementWithAttributes("r", over))),
         false},
        {"within the bound in UTF-16",
         Utf16WithByteOrderMark(
             QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + ElementWithAttributes("r", over - 1))),
         true},
    };
    for (const LoadCase& c : cases)
        ExpectLoadOutcome(c);
}

// After a well-formedness error the parser reads on and compares the attributes of what it then
// takes for a start tag: such a document is refused for its attributes before the parse, not
// for its error after that work.
TEST_F(XmlDocumentTest, RefusesAMalformedDocumentForItsAttributesBeforeTheParse) {
    const auto over = static_cast<int>(XmlDocument::MaxAttributesPerElement) + 1;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"after a document type that is not closed", "<!DOCTYPE r []" + ElementWithAttributes("r", over)},
        {"after an instruction without a target", "<r><? " + ElementWithAttributes("x", over, "a", "'") + " ?></r>"},
        {"after a '<' in a value", "<r><x a=\"" + ElementWithAttributes("y", over, "a", "'") + "\"/></r>"},
    };
    for (const auto& c : cases) {
        try {
            XmlDocument::LoadFromFile(WriteFile("document.xml", c.bytes));
            ADD_FAILURE() << c.name << " was loaded";
        } catch (const Exception& error) {
            EXPECT_TRUE(error.Message.contains(
                QStringLiteral("more than %1 attributes").arg(XmlDocument::MaxAttributesPerElement)))
                << c.name << ": " << error.what();
        }
    }
}

// The parser compares each value that an attribute declaration lists with every earlier one,
// before any declaration reaches the budget; the lists are bounded like the attributes of a tag,
// and what the declarations keep and cost is weighed in the budget.
TEST_F(XmlDocumentTest, RefusesDocumentTypesThatListTooManyValuesForOneAttribute) {
    const auto over = static_cast<int>(XmlDocument::MaxValuesPerAttributeList) + 1;
    const std::vector<LoadCase> cases = {
        {"values up to the bound", "<!DOCTYPE r [" + ListedValuesDeclaration(over - 1) + "]><r/>", true},
        {"one value past the bound", "<!DOCTYPE r [" + ListedValuesDeclaration(over) + "]><r/>", false},
        {"notations past the bound", "<!DOCTYPE r [" + ListedValuesDeclaration(over, "NOTATION ") + "]><r/>", false},
        {"full lists of 100 elements", "<!DOCTYPE r [" + FullListsOfManyElements(100) + "]><r/>", true},
        {"full lists of 1,000 elements, which the parser keeps and checks value by value",
         "<!DOCTYPE r [" + FullListsOfManyElements(1000) + "]><r/>", false},
        {"values up to the bound from parameter entities in a declaration",
         "<!DOCTYPE r [" + ListThroughParameterEntities(over - 2, 100) + "]><r/>", true},
        {"past the bound from one parameter entity in a declaration",
         "<!DOCTYPE r [" + ListThroughParameterEntities(2 * over, 2 * over) + "]><r/>", false},
        {"past the bound from several parameter entities in a declaration",
         "<!DOCTYPE r [" + ListThroughParameterEntities(2 * over, 100) + "]><r/>", false},
        {"past the bound in a parameter entity's declarations",
         "<!DOCTYPE r [<!ENTITY % d '" + ListedValuesDeclaration(over) + "'> %d;]><r/>", false},
        {"bars in a comment, a default value and the content",
         "<!DOCTYPE r [<!--(" + QByteArray("a|").repeated(over) + ")--><!ATTLIST r k CDATA '(" +
             QByteArray("b|").repeated(over) + ")'>]><r>(" + QByteArray("c|").repeated(over) + ")</r>",
         true},
    };
    for (const LoadCase& c : cases)
        ExpectLoadOutcome(c);
}

// The bound on attributes holds in every encoding that the parser reads: it counts the
// characters the parser decodes, whatever bytes write them.
TEST_F(XmlDocumentTest, BoundsTheAttributesOfOneTagInEveryEncoding) {
    const auto over = static_cast<int>(XmlDocument::MaxAttributesPerElement) + 1;
    // The second byte of this katakana in Shift_JIS is the byte of '['.
    const QByteArray shiftJisDoctype =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><!DOCTYPE r [<!ELEMENT \x83\x5B ANY>]>";
    const QByteArray ebcdicDeclaration = "<?xml version=\"1.0\" encoding=\"IBM037\"?>";
    const QByteArray utf16Declaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
    // Values of U+223E, which UTF-16 and UCS-4 write with the bytes of '"' and '>'.
    const auto wideValues = [](int count) {
        return ElementWithAttributes("r", count).replace("\"v\"", "\"\xE2\x88\xBE\"");
    };
    // Each encoding is tried at over and at over - 1 attributes, so the count must come out exact
    // in it, neither missing the extra attribute nor refusing the bound.
    const std::vector<LoadCase> cases = {
        {"past the bound in EBCDIC", Ebcdic037(ebcdicDeclaration + ElementWithAttributes("r", over)), false},
        {"within the bound in EBCDIC", Ebcdic037(ebcdicDeclaration + ElementWithAttributes("r", over - 1)), true},
        {"past the bound after a Shift_JIS name", shiftJisDoctype + ElementWithAttributes("r", over), false},
        {"within the bound after a Shift_JIS name", shiftJisDoctype + ElementWithAttributes("r", over - 1), true},
        {"past the bound in UTF-16LE without a byte order mark",
         Encoded(QStringConverter::Utf16LE, utf16Declaration + wideValues(over)), false},
        {"within the bound in UTF-16LE without a byte order mark",
         Encoded(QStringConverter::Utf16LE, utf16Declaration + wideValues(over - 1)), true},
        {"past the bound in UCS-4", Encoded(QStringConverter::Utf32BE, wideValues(over)), false},
        {"within the bound in UCS-4", Encoded(QStringConverter::Utf32BE, wideValues(over - 1)), true},
    };
    for (const LoadCase& c : cases)
        ExpectLoadOutcome(c);
}

// XML 1.0 asks a parser that reads the internal subset to supply the attribute defaults that
// it declares; a DTD outside the document is never read for them.
TEST_F(XmlDocumentTest, GivesElementsTheAttributeDefaultsOfTheInternalSubset) {
    // k gets its declared default, f its fixed value, and i, declared #IMPLIED, gets nothing. A k
    // written on the element keeps its own value, and b, with no declaration, gets no defaults.
    const XmlDocument document = XmlDocument::LoadFromBytes(
        "<!DOCTYPE r [<!ATTLIST a k CDATA \"défaut\" f CDATA #FIXED \"fixe\" i CDATA #IMPLIED>]>"
        "<r><a/><a k=\"propre\"/><b/></r>",
        "defaults.xml");
    const std::vector<XmlNode> children = ChildrenOf(document.Root());
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].Attribute("k"), "défaut");
    EXPECT_EQ(children[0].Attribute("f"), "fixe");
    EXPECT_FALSE(children[0].HasAttribute("i"));
    EXPECT_EQ(children[1].Attribute("k"), "propre");
    EXPECT_FALSE(children[2].HasAttribute("k"));

    const QString dtd = WriteFile("defaults.dtd", "<!ATTLIST a k CDATA \"externe\">");
    // The external DTD declares a default for k; its absence on a shows the file at the SYSTEM
    // address was not read.
    const XmlDocument external =
        XmlDocument::LoadFromBytes("<!DOCTYPE r SYSTEM \"file://" + dtd.toUtf8() + "\"><r><a/></r>", "external.xml");
    EXPECT_FALSE(external.Root().FirstChild().HasAttribute("k"));
}

TEST_F(XmlDocumentTest, ExpandsInternalEntitiesOfOrdinarySize) {
    const XmlDocument document = XmlDocument::LoadFromFile(
        WriteFile("entities.xml",
                  "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY auteur \"Jean\">"
                  "<!ENTITY signature \"&auteur; &amp; Marie\">]>\n"
                  "<rss><a>Par &auteur; fin</a><b lien=\"&signature;\">&signature;</b></rss>"));
    const std::vector<XmlNode> children = ChildrenOf(document.Root());
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].Text(), "Par Jean fin");
    EXPECT_EQ(children[1].Text(), "Jean & Marie");
    EXPECT_EQ(children[1].Attribute("lien"), "Jean & Marie");
}

TEST_F(XmlDocumentTest, ReadsNoExternalEntity) {
    const QString secret = WriteFile("secret.txt", "SECRET-CONTENT");
    const QByteArray secretAddress = "file://" + secret.toUtf8();
    // An entity, a parameter entity or the document type points at a readable file, by file
    // address or by plain path. That file's content must not appear in the loaded text or in an
    // error message.
    const std::vector<QByteArray> declarations = {
        "<!DOCTYPE r [<!ENTITY ext SYSTEM \"" + secretAddress + "\">]>",
        "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>",
        "<!DOCTYPE r [<!ENTITY ext SYSTEM \"" + secret.toUtf8() + "\">]>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + secretAddress + "\"> %p; <!ENTITY ext \"-\">]>",
        "<!DOCTYPE r SYSTEM \"" + secretAddress + "\" [<!ENTITY ext \"-\">]>",
    };
    for (const QByteArray& declaration : declarations) {
        const QByteArray bytes = "<?xml version=\"1.0\"?>\n" + declaration + "\n<r><t>avant &ext; apres</t></r>";
        try {
            const XmlDocument loaded = XmlDocument::LoadFromFile(WriteFile("external.xml", bytes));
            const QString text = loaded.Root().Text();
            EXPECT_FALSE(text.contains("SECRET") || text.contains("root:")) << declaration.toStdString();
        } catch (const Exception& error) {
            // Refusing the document is as safe as leaving the entity out.
            EXPECT_FALSE(error.Message.contains("SECRET") || error.Message.contains("root:")) << error.what();
        }
    }
}

namespace {

// Gathers what the process writes on its standard error while it lives.
class StandardErrorCapture {
public:
    StandardErrorCapture() {
        // Flushing first keeps text already buffered out of the capture.
        std::fflush(stderr);
        // dup keeps the real stderr for Restore. dup2 then points descriptor 2 at the temporary
        // file, catching writes from any code in the process, C library included.
        saved = dup(STDERR_FILENO);
        EXPECT_TRUE(file.open());
        dup2(file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { Restore(); }
    QByteArray Captured() {
        // Restoring first flushes stderr into the file before it is read from the start.
        Restore();
        file.seek(0);
        return file.readAll();
    }

private:
    void Restore() {
        // saved is -1 once restored, so calling Captured and then the destructor restores only
        // once.
        if (saved < 0)
            return;
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        saved = -1;
    }

    QTemporaryFile file;
    int saved = -1;
};

}  // namespace

TEST_F(XmlDocumentTest, ParserErrorsGoIntoTheMessageAndNotToTheTerminal) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // Conversion errors in windows-1252 and Shift_JIS, an undefined entity and an unclosed element
    // must each raise an Exception whose message holds the given reason.
    const std::vector<Case> cases = {
        {"byte outside windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>a\x81\x8D b</r>",
         "conversion"},
        {"bad Shift_JIS sequence", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r>\x81\xFF</r>", "conversion"},
        {"undefined entity", "<r>a&nbsp;b</r>", "nbsp"},
        {"unclosed element", "<rss><channel>", "channel"},
    };
    // One capture spans every case, so a single write to stderr from any of them fails the final
    // check.
    StandardErrorCapture standardError;
    for (const Case& c : cases) {
        try {
            XmlDocument::LoadFromBytes(c.bytes, QStringLiteral("document.xml"));
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const Exception& error) {
            EXPECT_TRUE(error.Message.contains(c.reason)) << c.name << ": " << error.what();
        }
    }
    EXPECT_EQ(standardError.Captured(), QByteArray());
}
