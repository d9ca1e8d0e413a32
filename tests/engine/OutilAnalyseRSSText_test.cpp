#include "OutilAnalyseRSS.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct CleaningCase {
    QString before;
    QString after;
};

QString Cleaned(QString text) {
    TAnalyseRSS::CleanDescription(text);
    return text;
}

}  // namespace

TEST(DescriptionCleaning, ReducesHtmlToOneLineOfText) {
    const std::vector<CleaningCase> cases = {
        {"&lt;b&gt;gras&lt;/b&gt;", "gras"},
        {"x &gt; 0 &lt;b&gt;", "x &gt; 0 &lt;b&gt;"},
        {"&lt;p&gt;un &lt;i&gt;deux", "un deux"},
        {"&l&lt;x&gt;t;b&gt;c", "c"},  // an escaped tag joined across a deletion goes too
        {"ligne1\r\nligne2", "ligne1ligne2"},
        {"ligne1\r\n  ligne2", "ligne1ligne2"},
        {"ligne1 \r\nligne2", "ligne1 ligne2"},
        {"ligne1\r\n\r\n\n\rligne2", "ligne1ligne2"},
        {"ligne1\n\nligne2", "ligne1 ligne2"},
        {"ligne1\rligne2", "ligne1ligne2"},
        {"mot\tsuite", "motsuite"},
        {"mot\t\t\tsuite", "motsuite"},
        {"un    deux", "un deux"},
        {"a&nbsp;b", "ab"},
        {"a&nbsp;&nbsp;b", "ab"},
        {"nbsp;texte", "texte"},
        {"<p>Bonjour</p>", "Bonjour"},
        {"<br/>", ""},
        {"<p> Bonjour</p>", " Bonjour"},
        {"\n\n<p>\nTexte\n</p>\n", " Texte  "},
        {"Texte <b>gras</b> fin", "Texte gras fin"},
        {"abc<def", "abc"},
        {"abc<", "abc<"},
        {"<b>x", "x"},
        {"«“Citation”»", "Citation”»"},
        {"", ""},
        {"   ", ""},
        {" ... !? ", ""},
        {"&nbsp;", ""},
        {"<p>&lt;tag&gt;</p>", ""},
    };
    for (const CleaningCase& c : cases)
        EXPECT_EQ(Cleaned(c.before), c.after) << c.before.toStdString();
}

// Leading letters and digits of any script stay; symbols and punctuation do not.
TEST(DescriptionCleaning, KeepsLeadingLettersAndDigitsOfAnyScript) {
    const std::vector<CleaningCase> cases = {
        {"École", "École"},
        {"À la une", "À la une"},
        {"« Élection »", "Élection »"},
        {"Ωmega", "Ωmega"},
        {"٣ أيام", "٣ أيام"},
        {"日本語", "日本語"},
        {QString::fromUcs4(U"\U00020000x"), QString::fromUcs4(U"\U00020000x")},
        {QString::fromUcs4(U"\U0001F600 Salut"), "Salut"},
        {"– 42 ans", "42 ans"},
    };
    for (const CleaningCase& c : cases)
        EXPECT_EQ(Cleaned(c.before), c.after) << c.before.toStdString();
}

TEST(DescriptionCleaning, CutsLongTextsAfterTheFirstSpaceFromThe197thCharacter) {
    const QString letters196(196, u'a');
    struct CutCase {
        const char* name;
        QString before;
        QString after;
    };
    const std::vector<CutCase> cases = {
        {"349 characters", QString(100, u'a') + " " + QString(248, u'b'),
         QString(100, u'a') + " " + QString(248, u'b')},
        {"350, only space last", QString(349, u'a') + " ", QString(349, u'a') + " "},
        {"space at 197", letters196 + " " + QString(200, u'b'), letters196 + " ..."},
        {"space at 196 does not count", QString(195, u'a') + " " + "c" + QString(100, u'b') + " " + QString(100, u'd'),
         QString(195, u'a') + " " + "c" + QString(100, u'b') + " ..."},
        {"400 without space", QString(400, u'a'), QString(400, u'a')},
    };
    for (const CutCase& c : cases) {
        EXPECT_EQ(Cleaned(c.before), c.after) << c.name;
    }
    EXPECT_EQ(Cleaned(letters196 + " " + QString(200, u'b')).size(), 200);
}

TEST(DescriptionCleaning, ReplaceCharCopiesWithEveryOccurrenceReplaced) {
    EXPECT_EQ(TAnalyseRSS::ReplaceChar("a\nb\n", u'\n', u' '), "a b ");
    EXPECT_EQ(TAnalyseRSS::ReplaceChar("abc", u'x', u'y'), "abc");
    EXPECT_EQ(TAnalyseRSS::ReplaceChar("abc", u'b', u'b'), "abc");
    EXPECT_EQ(TAnalyseRSS::ReplaceChar("", u'a', u'b'), "");
    const QString original = "aaa";
    EXPECT_EQ(TAnalyseRSS::ReplaceChar(original, u'a', u'z'), "zzz");
    EXPECT_EQ(original, "aaa");
}
