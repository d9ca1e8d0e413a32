/*
 * Tests two address helpers: DistinctPart, which finds where a text differs from every other text,
 * and ElideAround, which shortens a text to a pixel width while keeping a given range visible.
 * Widths are measured with ElisionTestFont, so the expected results depend only on that font.
 */
#include "AddressElision.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

#include "ElisionTestFont.h"
#include "WidgetTestApplication.h"

namespace {

// Each case names the part of `text` that DistinctPart must pick out. For example, "=10" against
// "=1" differs only by its extra "0", while "=1" against "=10" and "=11" keeps its "1". A text
// that is only the start of another has no distinct part.
TEST(AddressElision, DistinctPartIsWhereATextDiffersFromEveryOther) {
    const QString base = QStringLiteral("http://site/liste?commune=");
    const QString end = QStringLiteral("&tri=date");
    const struct {
        const char* name;
        QString text;
        QStringList others;
        QString part;
    } cases[] = {
        {"no others", QStringLiteral("abc"), {}, QStringLiteral("abc")},
        {"differ in the middle",
         base + "Lyon" + end,
         {base + "Metz" + end, base + "Nice" + end},
         QStringLiteral("Lyon")},
        {"one a start of another", base + "1" + end, {base + "10" + end, base + "11" + end}, QStringLiteral("1")},
        {"the longer one", base + "10" + end, {base + "1" + end}, QStringLiteral("0")},
        {"differ at the end", QStringLiteral("http://site/a"), {QStringLiteral("http://site/b")}, QStringLiteral("a")},
        {"differ at the start", QStringLiteral("a://site"), {QStringLiteral("b://site")}, QStringLiteral("a")},
        {"the same text",
         QStringLiteral("http://site/"),
         {QStringLiteral("http://site/")},
         QStringLiteral("http://site/")},
        {"the start of another", QStringLiteral("http://site"), {QStringLiteral("http://site/")}, QString()},
        // Both halves of a character outside the basic plane: U+1F600 and U+1F601 share the first.
        {"differ in a character outside the basic plane",
         base + QString::fromUtf8("\U0001F600") + end,
         {base + QString::fromUtf8("\U0001F601") + end},
         QString::fromUtf8("\U0001F600")},
        {"one longer by such a character",
         base + QString::fromUtf8("\U0001F600\U0001F600") + end,
         {base + QString::fromUtf8("\U0001F600") + end},
         QString::fromUtf8("\U0001F600")},
        // The letter with the mark that sits on it.
        {"differ in a combining mark",
         base + QStringLiteral("e\u0301") + end,
         {base + QStringLiteral("e\u0300") + end},
         QStringLiteral("e\u0301")},
    };
    for (const auto& entry : cases) {
        const TextRange part = DistinctPart(entry.text, entry.others);
        // An empty range gives an empty string from mid, which compares equal to the null QString
        // of the "start of another" case.
        EXPECT_EQ(entry.text.mid(part.begin, part.end - part.begin), entry.part) << entry.name;
    }
}

TEST(AddressElision, ElidingAroundKeepsThePartAndAsMuchOfBothEndsAsFits) {
    WidgetTestApplication();
    const QFontMetrics metrics(ElisionTestFont());
    const QString text = QStringLiteral(
        "http://127.0.0.1:34567/archives/registres-paroissiaux/recherche?commune=Saint-Germain-12"
        "&serie=E-depot&tri=date-descendante");
    const qsizetype begin = text.indexOf(QStringLiteral("Germain-12"));
    // The kept range spans exactly the 10 characters of "Germain-12".
    const TextRange kept{begin, begin + 10};
    // At 60 pixels only fit and an ellipsis are checked; from 120 the kept part must show, from
    // 300 both ends must show too, and 2000 fits the whole text unchanged.
    for (const int width : {60, 120, 200, 300, 2000}) {
        const QString shown = ElideAround(text, kept, ElisionTestFont(), width);
        EXPECT_LE(metrics.horizontalAdvance(shown), width) << width << ": " << shown.toStdString();
        if (width >= 2000) {
            EXPECT_EQ(shown, text);
            continue;
        }
        EXPECT_TRUE(shown.contains(Ellipsis)) << shown.toStdString();
        if (width >= 120) {
            EXPECT_TRUE(shown.contains(QStringLiteral("Germain-12"))) << width << ": " << shown.toStdString();
        }
        if (width >= 300) {
            EXPECT_TRUE(shown.startsWith(QStringLiteral("http://1"))) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(QStringLiteral("nte"))) << shown.toStdString();
        }
    }
}

}  // namespace
