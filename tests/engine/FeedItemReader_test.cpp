/*
 * Tests how one feed item element becomes a notification record. The tests cover which children
 * set the title, identity, link, picture, description and date, which items are dropped, how long
 * texts are cut, which element names count as items, how dates read under different process
 * locales, and how a picture address is cut out of description HTML. Each case builds XML text,
 * parses it with XmlDocument and passes the root element to ReadFeedItem, which gives null for an
 * item it drops. Cases are tables whose name is streamed with every expectation, so a failure
 * names its case.
 */
#include "FeedItemReader.h"
#include "OutilAnalyseRSS.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

namespace {

// Gives the exact value a date is expected to have, with zero milliseconds, so dates are compared
// with EXPECT_EQ and no tolerance.
TDateTime At(int year, int month, int day, int hour, int minute, int second) {
    return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
}

// Reads an item whose children are given, with the media, dc and itunes prefixes declared.
std::unique_ptr<TInfoNotification> ReadItem(const QString& children, const QString& element = "item") {
    // The root element's name is a parameter so that name matching can be tested. The children are
    // pasted in as raw markup, so a case can hold entities, CDATA and attributes.
    const QString text = "<" + element +
                         " xmlns:media=\"http://search.yahoo.com/mrss/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                         " xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\">" +
                         children + "</" + element + ">";
    // The root passed on is the item element itself, not a channel or feed around it.
    const XmlDocument document = XmlDocument::LoadFromBytes(text.toUtf8(), "item.xml");
    return ReadFeedItem(document.Root());
}

// These three children are the least an item needs to be kept; the table of dropped items takes
// away one at a time.
const QString complete = "<title>T</title><guid>G</guid><description>D</description>";

struct DateCase {
    const char* name;
    QString dates;
    std::optional<TDateTime> expected;  // none: the time at which the mapping started
};

// Reads a complete item with the case's date elements and checks the date it gets.
void ExpectItemDate(const DateCase& c, const std::string& context = {}) {
    // The clock is read on both sides of the read, so a record stamped with the time its mapping
    // started must lie between the two values.
    const TDateTime before = Now();
    const auto record = ReadItem(complete + c.dates);
    const TDateTime after = Now();
    ASSERT_TRUE(record) << c.name << context;
    if (c.expected) {
        EXPECT_EQ(record->GetDatePub(), *c.expected) << c.name << context;
    } else {
        EXPECT_GE(record->GetDatePub(), before) << c.name << context;
        EXPECT_LE(record->GetDatePub(), after) << c.name << context;
    }
}

// An empty string means the field must come out empty.
struct ItemCase {
    const char* name;
    QString children;
    QString title;
    QString identity;
    QString url;
    QString image;
    QString description;
};

}  // namespace

TEST(FeedItemReader, MapsChildrenByTheFirstTokenTheirNameHolds) {
    // A child counts by a token found in its name, "width" holding "id" for one, and a later child
    // of the same kind replaces an earlier one: dc:identifier replaces id, and media:content
    // replaces media:thumbnail. A description resets the picture to what its HTML holds, so an
    // enclosure before it is lost. A guid with isPermaLink exactly "true" becomes the link only
    // when no non-empty link remains. Tags inside a title are removed while the spaces around them
    // stay.
    const std::vector<ItemCase> cases = {
        {"plain", complete + "<link>L</link>", "T", "G", "L", "", "D"},
        {"media:title after the title wins", complete + "<media:title>M</media:title>", "M", "G", "", "", "D"},
        {"itunes:subtitle is a title", complete + "<itunes:subtitle>S</itunes:subtitle>", "S", "G", "", "", "D"},
        {"id and dc:identifier are identities",
         "<title>T</title><id>I</id><dc:identifier>DC</dc:identifier>"
         "<description>D</description>",
         "T", "DC", "", "", "D"},
        {"width holds ID", complete + "<width>80</width>", "T", "80", "", "", "D"},
        {"summary is a description", "<title>T</title><guid>G</guid><summary>S</summary>", "T", "G", "", "", "S"},
        {"itunes:summary replaces the description and its picture",
         "<title>T</title><guid>G</guid><description>&lt;img src=\"p.png\"&gt;D</description>"
         "<itunes:summary>S</itunes:summary>",
         "T", "G", "", "", "S"},
        {"picture from the description",
         "<title>T</title><guid>G</guid>"
         "<description><![CDATA[<p><img src=\"http://i/a.png\" alt=\"a\"/>Texte</p>]]>"
         "</description>",
         "T", "G", "", "http://i/a.png", "Texte"},
        {"enclosure after the description wins", complete + "<enclosure url=\"E\" type=\"audio/mpeg\"/>", "T", "G", "",
         "E", "D"},
        {"enclosure before the description is lost", "<enclosure url=\"E\"/>" + complete, "T", "G", "", "", "D"},
        {"enclosure without url changes nothing",
         "<title>T</title><guid>G</guid><description>&lt;img src=\"p\"&gt;D</description><enclosure href=\"x\"/>", "T",
         "G", "", "p", "D"},
        {"media:thumbnail and media:content are pictures",
         complete + "<media:thumbnail url=\"TH\"/><media:content url=\"MC\"/>", "T", "G", "", "MC", "D"},
        {"atom link by href", complete + "<link rel=\"alternate\" href=\"H\"/>", "T", "G", "H", "", "D"},
        {"link by url then uri", complete + "<link url=\"U\" uri=\"V\"/>", "T", "G", "U", "", "D"},
        {"the last link decides", complete + "<link href=\"A\"/><link href=\"B\"/>", "T", "G", "B", "", "D"},
        {"an empty last link empties it", complete + "<link href=\"A\"/><link rel=\"x\"/>", "T", "G", "", "", "D"},
        {"feedburner:origLink is a link", complete + "<feedburner:origLink>O</feedburner:origLink>", "T", "G", "O", "",
         "D"},
        {"perma-link when there is no link",
         "<title>T</title><guid isPermaLink=\"true\">http://p/1</guid>"
         "<description>D</description>",
         "T", "http://p/1", "http://p/1", "", "D"},
        {"perma-link under an empty last link",
         "<title>T</title><guid isPermaLink=\"true\">P</guid><link>L</link>"
         "<link/><description>D</description>",
         "T", "P", "P", "", "D"},
        {"True is no perma-link", "<title>T</title><guid isPermaLink=\"True\">P</guid><description>D</description>",
         "T", "P", "", "", "D"},
        {"the link wins over the perma-link",
         "<title>T</title><link>L</link><guid isPermaLink=\"true\">P</guid>"
         "<description>D</description>",
         "T", "P", "L", "", "D"},
        {"texts as read", "<title>  <b>Titre</b> </title><guid> G </guid><description>D</description>", "  Titre ",
         " G ", "", "", "D"},
        {"escaped markup in the title stays",
         "<title>&lt;b&gt;T&lt;/b&gt;</title><guid>G</guid>"
         "<description>D</description>",
         "<b>T</b>", "G", "", "", "D"},
        {"a name outside ASCII holding a token", complete + "<résumé_description>R</résumé_description>", "T", "G", "",
         "", "R"},
        {"content is not a description", complete + "<content>C</content><content:encoded>E</content:encoded>", "T",
         "G", "", "", "D"},
    };
    // The reader must leave the state NotSet and the domain empty.
    for (const ItemCase& c : cases) {
        const auto record = ReadItem(c.children);
        ASSERT_TRUE(record) << c.name;
        EXPECT_EQ(record->GetTitle(), c.title) << c.name;
        EXPECT_EQ(record->GetMD5(), c.identity) << c.name;
        EXPECT_EQ(record->GetURL(), c.url) << c.name;
        EXPECT_EQ(record->GetURLImage(), c.image) << c.name;
        EXPECT_EQ(record->GetDescription(), c.description) << c.name;
        EXPECT_EQ(record->GetNew(), ItemState::NotSet) << c.name;
        EXPECT_EQ(record->GetDomain(), "") << c.name;
    }
}

TEST(FeedItemReader, DropsIncompleteItems) {
    // In the last case dc:title gives a title, but nothing gives an identity, dc:date included. An
    // item whose description is emptied by cleaning is dropped like one with no description, and
    // children inside a nested element are not looked at.
    const std::vector<std::pair<const char*, QString>> cases = {
        {"no title", "<guid>G</guid><description>D</description>"},
        {"empty title", "<title/><guid>G</guid><description>D</description>"},
        {"no identity", "<title>T</title><link>L</link><description>D</description>"},
        {"no description", "<title>T</title><guid>G</guid><content>C</content>"},
        {"description cleaned to nothing", "<title>T</title><guid>G</guid><description>&lt;br/&gt;</description>"},
        {"only nested children", "<div><title>T</title><guid>G</guid><description>D</description></div>"},
        {"dc:date is no date, dc:title a title",
         "<dc:title>T</dc:title><dc:date>2026-01-01</dc:date><description>D</description>"},
    };
    for (const auto& [name, children] : cases)
        EXPECT_FALSE(ReadItem(children)) << name;
}

// A text longer than any real one is kept to 1 Mi UTF-16 units, never splitting a character
// written as a surrogate pair.
TEST(FeedItemReader, KeepsEachTextToItsCap) {
    // The cap is 2^20 = 1048576 UTF-16 units. In pairAcrossTheCap the emoji's two units sit at
    // positions cap - 1 and cap, so a cut at the cap would split it. The whole pair is dropped
    // instead, which leaves cap - 1 units.
    const qsizetype cap = qsizetype{1} << 20;
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const QString longText = QString(cap + 1000, u'x');
    const QString pairAcrossTheCap = QString(cap - 1, u'y') + smile + "zz";
    const auto record =
        ReadItem("<title>" + longText + "</title><guid>" + pairAcrossTheCap + "</guid><link>" + longText +
                 "</link><description>" + pairAcrossTheCap + "</description><enclosure url=\"" + longText + "\"/>");
    ASSERT_NE(record, nullptr);
    const struct {
        const char* field;
        QString stored;
        QString expected;
    } fields[] = {
        {"title", record->GetTitle(), longText.left(cap)},
        {"identity", record->GetMD5(), pairAcrossTheCap.left(cap - 1)},
        {"link", record->GetURL(), longText.left(cap)},
        {"description", record->GetDescription(), pairAcrossTheCap.left(cap - 1)},
        {"picture", record->GetURLImage(), longText.left(cap)},
    };
    // Lengths first: a failure then shows no megabyte of text.
    for (const auto& f : fields) {
        // Compared with EXPECT_TRUE so that a mismatch prints only the field name and not both
        // long strings.
        EXPECT_EQ(f.stored.size(), f.expected.size()) << f.field;
        EXPECT_TRUE(f.stored == f.expected) << f.field;
    }
    // At the cap exactly, nothing is cut.
    const QString atTheCap = QString(cap - 2, u'w') + smile;
    const auto whole = ReadItem(complete + "<title>" + atTheCap + "</title>");
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->GetTitle() == atTheCap);
}

TEST(FeedItemReader, RecognisesItemsAndEntriesByNameInAnyCase) {
    // Names match in any ASCII case, but "ítem" and "entrý" fail, and so do names that only
    // contain "item".
    for (const char* element : {"item", "Item", "ENTRY", "entry"})
        EXPECT_TRUE(ReadItem(complete, element)) << element;
    for (const char* element : {"items", "channel", "feed", "ítem", "entrý"})
        EXPECT_FALSE(ReadItem(complete, element)) << element;
    // A namespace prefix makes an element no item; IsFeedItem and ReadFeedItem must agree on this.
    const XmlDocument prefixed = XmlDocument::LoadFromBytes(
        "<rss:item xmlns:rss=\"http://purl.org/rss/1.0/\">" + complete.toUtf8() + "</rss:item>", "prefixed.xml");
    EXPECT_FALSE(IsFeedItem(prefixed.Root()));
    EXPECT_FALSE(ReadFeedItem(prefixed.Root()));
}

TEST(FeedItemReader, TakesTheLastDateThatReads) {
    // The last date that reads wins, so "updated" replaces "published". The offsets +0100 and
    // +01:00 are not applied: 10:20:30 +0100 is stored as 10:20:30. The numeric form is day first,
    // so 07/02/2026 is 7 February. The 31 April date is skipped, so the earlier pubDate stays.
    const std::vector<DateCase> cases = {
        {"pubDate", "<pubDate>Mon, 05 Jan 2026 10:20:30 +0100</pubDate>", At(2026, 1, 5, 10, 20, 30)},
        {"updated after published",
         "<published>2026-01-05T10:20:30.000+01:00</published>"
         "<updated>2026-01-06T11:21:31.000+01:00</updated>",
         At(2026, 1, 6, 11, 21, 31)},
        {"lastBuildDate numeric", "<lastBuildDate>07/02/2026 08:09:10</lastBuildDate>", At(2026, 2, 7, 8, 9, 10)},
        {"weekday and dash", "<pubDate>Sat 07/02/2026 - 08:09</pubDate>", At(2026, 2, 7, 8, 9, 0)},
        {"a date that does not exist keeps the earlier one",
         "<pubDate>Mon, 05 Jan 2026 10:20:30 +0100</pubDate><updated>31/04/2026 10:00:00</updated>",
         At(2026, 1, 5, 10, 20, 30)},
        {"no date element", "", std::nullopt},
        {"dc:date is not read", "<dc:date>05/01/2026 10:20:30</dc:date>", std::nullopt},
        {"an impossible first date leaves the start time", "<pubDate>31/04/2026 10:00:00</pubDate>", std::nullopt},
    };
    for (const DateCase& c : cases)
        ExpectItemDate(c);
}

namespace {

// The process's locale set to name for a scope (as the application sets the user's at start).
class ProcessLocale {
public:
    // The current locale name is copied into a std::string, because the text that setlocale
    // returns may be overwritten by the next call.
    explicit ProcessLocale(const char* name) : saved(std::setlocale(LC_ALL, nullptr)) {
        // The test asserts Available so that no case runs under the old locale when the one asked
        // for is missing.
        available = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, saved.c_str()); }
    // Copying is deleted, so the saved locale is restored only once.
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;
    bool Available() const { return available; }

private:
    std::string saved;
    bool available = false;
};

}  // namespace

// The white space of a date notation is the POSIX locale's, whatever the process's: a thin or
// an ideographic space is no blank, so such a date is read as no date under every locale.
TEST(FeedItemReader, ReadsTheSameDatesUnderEveryLocale) {
    const std::vector<DateCase> cases = {
        {"blanks", "<pubDate>Thu 01/02/2024 - 10:00</pubDate>", At(2024, 2, 1, 10, 0, 0)},
        {"thin space", QStringLiteral("<pubDate>Thu 01/02/2024 -\u200910:00</pubDate>"), std::nullopt},
        {"ideographic space", QStringLiteral("<pubDate>Thu 01/02/2024\u3000-\u300010:00</pubDate>"), std::nullopt},
    };
    // The scope lives inside the loop, so each locale is restored before the next is set, and also
    // when an assertion returns early.
    for (const char* locale : {"C", "C.UTF-8"}) {
        const ProcessLocale scope(locale);
        ASSERT_TRUE(scope.Available()) << locale;
        for (const DateCase& c : cases)
            ExpectItemDate(c, std::string(" under ") + locale);
    }
}

TEST(FeedItemReader, CutsThePictureAddressOutOfTheDescription) {
    // The address is the quoted text after the first lower-case src= found anywhere in the text.
    // So "data-src" is taken before the real src, and a src after the tag also counts. Upper-case
    // SRC finds nothing, and neither do an empty value, a missing value or an empty description.
    const std::vector<std::pair<QString, QString>> cases = {
        {"<p><img src=\"http://i/a.png\" width=\"10\"></p>", "http://i/a.png"},
        {"<p>pas d'image</p>", ""},
        {"<img src='http://i/a.png' alt=\"x\">", "http://i/a.png' alt="},
        {"<img src='http://i/a.png'>", ""},
        {"<IMG SRC=\"http://i/a.png\">", ""},
        {"<img data-src=\"lazy.png\" src=\"real.png\">", "lazy.png"},
        {"<img src=\"\">", ""},
        {"<img src=", ""},
        {"<img alt=\"a\"> plus loin src=\"x.png\"", "x.png"},
        {"", ""},
    };
    for (const auto& [description, expected] : cases)
        EXPECT_EQ(TAnalyseRSS::GetImageFromDescription(description), expected) << description.toStdString();
}
