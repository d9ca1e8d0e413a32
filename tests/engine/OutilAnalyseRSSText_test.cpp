#include "OutilAnalyseRSS.h"

#include <gtest/gtest.h>

#include <random>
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

// The cleaning written step by step from its rules, as plainly as possible, without regard to
// speed: each step searches the whole text again after each deletion.
QString ReferenceCleaning(QString text) {
    for (;;) {  // 1. escaped tags
        const qsizetype open = text.indexOf("&lt;");
        const qsizetype close = text.indexOf("&gt;");
        if (open < 0 || close < 0 || close < open)
            break;
        text.remove(open, close + 4 - open);
    }
    for (qsizetype i = text.indexOf("\r\n"); i >= 0; i = text.indexOf("\r\n", i + 1)) {  // 2. CR LF
        qsizetype end = i + 2;
        while (end < text.size() && (text[end] == u'\r' || text[end] == u'\n'))
            ++end;
        text.replace(i, end - i, "\r");
    }
    while (text.contains("\n\n"))  // 3. LF runs
        text.replace("\n\n", "\n");
    text = TAnalyseRSS::ReplaceChar(text, u'\n', u' ');
    while (text.contains("\t\t"))  // 4. tabs
        text.replace("\t\t", "\t");
    while (text.contains("  "))  // 5. spaces
        text.replace("  ", " ");
    text.replace("\r ", "\r");                                                    // 6. space after CR
    for (qsizetype i = text.indexOf("nbsp;"); i >= 0; i = text.indexOf("nbsp;"))  // 7. nbsp
        text.remove(qMax<qsizetype>(0, i - 1), i == 0 ? 5 : 6);
    while (!text.isEmpty() && text[0] != u'<' && !QChar::isLetter(text.toUcs4().first()) &&
           !QChar::isDigit(text.toUcs4().first()))  // 8. leading characters
        text.remove(0, 1);
    for (qsizetype i = 0; i < text.size() - 1;) {  // 9. tags
        if (text[i] != u'<') {
            ++i;
            continue;
        }
        const qsizetype close = text.indexOf(u'>', i + 1);
        text.remove(i, close < 0 ? text.size() - i : close + 1 - i);
    }
    text.remove(u'\t').remove(u'\n').remove(u'\r');  // 10. control characters
    if (text.size() >= 350) {                        // 11. cut
        const qsizetype space = text.indexOf(u' ', 196);
        if (space >= 0 && space < text.size() - 1)
            text = text.left(space + 1) + "...";
    }
    return text;
}

// Random texts joined from the pieces, up to maxPieces each; every fiftieth also holds a
// long run, so that the cut comes into play.
struct RandomTexts {
    std::vector<QString> pieces;
    unsigned seed;
    int count;
    int maxPieces;

    // The cleaning gives what the reference gives on every text.
    void ExpectCleaningAgreesWith(QString (*reference)(QString)) const {
        std::mt19937 generator(seed);
        std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
        std::uniform_int_distribution<int> size(0, maxPieces);
        for (int round = 0; round < count; ++round) {
            QString text;
            for (int pieceCount = size(generator); pieceCount > 0; --pieceCount)
                text += pieces[pick(generator)];
            if (round % 50 == 0)
                text += QString(400, u'x') + " y z";
            const QString expected = reference(text);
            ASSERT_EQ(Cleaned(text), expected) << text.toStdString();
        }
    }
};

}  // namespace

// Random texts made of the pieces that the steps act on, their joins included.
TEST(DescriptionCleaning, AgreesWithTheStepByStepCleaningOnRandomTexts) {
    const std::vector<QString> pieces = {"&lt;",
                                         "&gt;",
                                         "&l",
                                         "t;",
                                         "&",
                                         "nbsp;",
                                         "\r",
                                         "\n",
                                         "\t",
                                         " ",
                                         "<",
                                         ">",
                                         "a",
                                         "É",
                                         "1",
                                         "\u201C",
                                         "p",
                                         "g",
                                         ".",
                                         "b>",
                                         QString::fromUcs4(U"\U0001F600"),
                                         QString::fromUcs4(U"\U00020000")};
    RandomTexts{pieces, 20260105, 20000, 120}.ExpectCleaningAgreesWith(ReferenceCleaning);
}

// Texts rich in the pieces that the deleting steps look for and in their parts, which a
// deletion can join into a new piece.
TEST(DescriptionCleaning, AgreesWithTheStepByStepCleaningOnTextsOfDeletedPieces) {
    const std::vector<QString> pieces = {"nbsp;",
                                         "nbsp;",
                                         "&lt;",
                                         "&lt;",
                                         "&gt;",
                                         "&gt;",
                                         "&g",
                                         "t;",
                                         "nbs",
                                         "p;",
                                         "<",
                                         ">",
                                         "&",
                                         ";",
                                         "n",
                                         "b",
                                         "s",
                                         "p",
                                         "l",
                                         "t",
                                         "g",
                                         " ",
                                         "a",
                                         "Z",
                                         "é",
                                         "À",
                                         "\r",
                                         "\n",
                                         "\t",
                                         QString::fromUcs4(U"\U0001F600"),
                                         QString::fromUcs4(U"\U00020000")};
    RandomTexts{pieces, 20261214, 200000, 40}.ExpectCleaningAgreesWith(ReferenceCleaning);
}

// Texts of a few megabytes made only of the pieces that the deleting steps remove: each
// deletion costs no more than the characters it removes.
TEST(DescriptionCleaning, RemovesMillionsOfPiecesInOnePass) {
    const qsizetype pieces = 2'000'000;
    EXPECT_EQ(Cleaned(QStringLiteral("nbsp;").repeated(pieces)), "");
    EXPECT_EQ(Cleaned(QStringLiteral("&nbsp;").repeated(pieces) + QStringLiteral("fin")), "fin");
    EXPECT_EQ(Cleaned(QStringLiteral("&lt;b&gt;").repeated(pieces) + QStringLiteral("texte")), "texte");
    // An "&lt;" without "&gt;" after it ends the step, which leaves the rest alone.
    const QString unclosed = QStringLiteral("a") + QStringLiteral("&lt;").repeated(pieces);
    EXPECT_EQ(Cleaned(unclosed), unclosed);
}

TEST(DescriptionCleaning, ReducesHtmlToOneLineOfText) {
    const std::vector<CleaningCase> cases = {
        {"&lt;b&gt;gras&lt;/b&gt;", "gras"},
        {"x &gt; 0 &lt;b&gt;", "x &gt; 0 &lt;b&gt;"},
        {"&lt;p&gt;un &lt;i&gt;deux", "un deux"},
        {"&l&lt;x&gt;t;b&gt;c", "c"},  // an escaped tag joined across a deletion goes too
        // an "&gt;" joined across a deletion ends the step before the next escaped tag
        {"x&g&lt;tag&gt;t;y&lt;z&gt;w", "x&gt;y&lt;z&gt;w"},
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
        {"nbs&nbsp;p; fin", "fin"},  // an "nbsp;" joined across a deletion goes too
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
