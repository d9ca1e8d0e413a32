/*
 * Checks LayOutText, which breaks a text into at most maxLines lines no wider than the box and
 * reports in cut whether any of it was left out. The helpers give it a box so tall that height
 * never limits, so only the width and maxLines do, and every check measures with ElisionTestFont,
 * the font passed to the layout. The table test checks each case against rules, and against exact
 * lines where the table gives them; the second test checks that each line is filled before the
 * next begins.
 */
#include "TextElision.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <limits>

#include "ElisionTestFont.h"
#include "WidgetTestApplication.h"

namespace {

LaidOutText InTallBox(const QString& text, int width, int maxLines) {
    // Half of the largest int keeps the box's bottom coordinate from overflowing while still never
    // limiting the lines.
    const QRect tallBox(0, 0, width, std::numeric_limits<int>::max() / 2);
    return LayOutText(text, ElisionTestFont(), tallBox, maxLines);
}

// The texts of the lines that a box width pixels wide and maxLines lines high shows.
QStringList ShownLines(const QString& text, int width, int maxLines) {
    QStringList texts;
    for (const TextLine& line : InTallBox(text, width, maxLines).lines)
        texts << line.text;
    return texts;
}

TEST(TextElision, LinesFitTheBoxAndEndWithAnEllipsisWhenCut) {
    WidgetTestApplication();
    const QString sentence = QStringLiteral("Les registres paroissiaux de Saint-Germain sont en ligne. ");
    const struct {
        const char* name;
        QString text;
        int width;
        int maxLines;
        QStringList expected;  // empty: checked by the rules alone
        bool cut;              // some of the text is left out
    } cases[] = {
        {"empty", QString(), 200, 3, {}, false},
        {"no room", sentence, 200, 0, {}, true},
        {"one short line", QStringLiteral("Naissances"), 200, 3, {QStringLiteral("Naissances")}, false},
        {"whole, ending with its own ellipsis",
         QStringLiteral("Naissances") + Ellipsis,
         200,
         1,
         {QStringLiteral("Naissances") + Ellipsis},
         false},
        {"whole on two lines, ending with its own ellipsis",
         QStringLiteral("Naissances à Vézelay") + Ellipsis,
         100,
         2,
         {QStringLiteral("Naissances à"), QStringLiteral("Vézelay") + Ellipsis},
         false},
        {"cut, ending with its own ellipsis", sentence.repeated(20) + Ellipsis, 200, 3, {}, true},
        {"trailing line break", QStringLiteral("Naissances\n"), 200, 1, {QStringLiteral("Naissances")}, false},
        {"line breaks kept",
         QStringLiteral("Un\r\nDeux\rTrois"),
         200,
         3,
         {QStringLiteral("Un"), QStringLiteral("Deux"), QStringLiteral("Trois")},
         false},
        {"cut at a line break",
         QStringLiteral("Un\nDeux\nTrois"),
         200,
         2,
         {QStringLiteral("Un"), QStringLiteral("Deux") + Ellipsis},
         true},
        {"wrapped and cut", sentence.repeated(20), 200, 3, {}, true},
        {"one line", sentence.repeated(20), 200, 1, {}, true},
        {"one word longer than the box", QString(5000, u'x'), 120, 2, {}, true},
        {"a million characters", sentence.repeated(17000), 260, 18, {}, true},
        // Sans-serif mathematical letters: outside the basic plane, yet in the default font.
        {"letters outside the basic plane", QString::fromUtf8("\U0001D5A0\U0001D5A1").repeated(2000), 90, 2, {}, true},
    };
    const QFontMetrics metrics(ElisionTestFont());
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const QStringList lines = ShownLines(entry.text, entry.width, entry.maxLines);
        // Exact lines are compared when the table gives them, and for empty text or no room, where
        // an empty list is the exact answer.
        if (!entry.expected.isEmpty() || entry.text.isEmpty() || entry.maxLines == 0) {
            EXPECT_EQ(lines, entry.expected);
        }
        // Lays the text out a second time, only to read cut.
        EXPECT_EQ(InTallBox(entry.text, entry.width, entry.maxLines).cut, entry.cut);
        // The line count is checked against maxLines, taken as zero if it were negative.
        EXPECT_LE(lines.size(), std::max(entry.maxLines, 0));
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), entry.width) << line.toStdString();
        if (lines.isEmpty())
            continue;
        // The last line ends with the ellipsis exactly when text was cut or the text itself ends
        // with one: "Naissances…" on one line is whole, yet still ends with it.
        EXPECT_EQ(lines.last().endsWith(Ellipsis), entry.cut || entry.text.endsWith(Ellipsis))
            << lines.last().toStdString();
        // What is shown is the start of the text, in order, nothing skipped.
        QString shown = lines.join(QString()).remove(Ellipsis).remove(u' ');
        // Looking at twice the shown length plus ten characters leaves room for the spaces and
        // line breaks removed, without copying the million-character texts whole.
        QString text = entry.text.left(shown.size() * 2 + 10).remove(u' ').remove(u'\n').remove(u'\r');
        EXPECT_TRUE(text.startsWith(shown)) << shown.left(80).toStdString();
        EXPECT_FALSE(lines.last().isEmpty());
        for (const QString& line : lines)
            EXPECT_FALSE(!line.isEmpty() && line.back().isHighSurrogate());
    }
}

// Checks that wrapping is greedy: no full line has room for another word.
TEST(TextElision, WrappedLinesAreFilledBeforeTheNextStarts) {
    WidgetTestApplication();
    const QString text = QStringLiteral("Mariages de Bretagne ").repeated(50);
    const QStringList lines = ShownLines(text, 260, 4);
    ASSERT_EQ(lines.size(), 4);
    const QFontMetrics metrics(ElisionTestFont());
    // Each full line leaves less room than the next word would take.
    for (qsizetype index = 0; index + 1 < lines.size(); ++index)
        EXPECT_GT(metrics.horizontalAdvance(lines[index] + QStringLiteral(" Bretagne")), 260);
    // The last line is filled up to the ellipsis.
    EXPECT_GT(metrics.horizontalAdvance(lines.last() + QStringLiteral("Mar")), 260);
}

}  // namespace
