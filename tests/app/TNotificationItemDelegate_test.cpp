/*
 * Checks how TNotificationItemDelegate lays out one notification item: a caption made of an empty
 * first line and at most two title lines, the notes lines, the date line and the star rectangle.
 * Layout takes the item rectangle, the title with a leading line feed, the description, the date
 * and either one notes font or a Fonts triple. The tests check the returned geometry: each line's
 * text fits its rectangle in the font it is drawn in, lies inside the item, and overlaps no other
 * line, the date or the star, and any cut text ends with the ellipsis. Later tests measure the
 * drawn glyphs through TextInk in several families and scripts, and paint a real list item to see
 * where right-to-left and left-to-right lines sit.
 */
#include "TNotificationItemDelegate.h"
#include "TextInk.h"
#include "WidgetTestApplication.h"

#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// U+2026, the single-character ellipsis; every check for cut text compares line endings against
// it.
const QString Ellipsis = QString(QChar(0x2026));
const QString ShortText = QStringLiteral("Naissance");
// Far longer than two caption lines at 200 or 320 pixels, so the title has to be cut.
const QString LongTitle = QStringLiteral(
    "Registres paroissiaux de Saint-Julien : baptêmes, mariages et sépultures de 1680 à 1792, relevés "
    "intégralement par les bénévoles du cercle, avec les tables alphabétiques des parrains et marraines");
const QString LongDescription = QStringLiteral(
    "Le cercle a terminé le relevé des actes de la paroisse. Vous y trouverez les baptêmes, les mariages avec "
    "les noms des témoins et les sépultures, ainsi que des notes sur les familles de meuniers du moulin d'en bas "
    "et sur les migrations saisonnières vers la ville.");
// 300 letters with no space offer no break point, so the layout must cut inside the word itself.
const QString OneWord = QString(300, QLatin1Char('M'));

// One row of the table test; itemWidth is the width of the item rectangle, whose height is always
// ItemHeight.
struct Case {
    const char* name;
    QString title;
    QString description;
    QString date;
    int itemWidth;
};

// Whether the line can be read whole in its rectangle.
bool Fits(const ItemTextLine& line, const QFont& font) {
    // Both the advance of the whole text and the full font height must fit, so a rectangle tall
    // enough but narrower than the text fails.
    return QFontMetrics(font).horizontalAdvance(line.text) <= line.rect.width() &&
           QFontMetrics(font).height() <= line.rect.height();
}

class NotificationItemLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Called for its effect of making sure an application object exists before any font or
        // metrics is used.
        WidgetTestApplication();
        // If the family is not installed, Qt picks a substitute; the checks measure with this same
        // font object, so they hold either way.
        notesFont = QFont(QStringLiteral("Segoe UI"));
        notesFont.setPixelSize(12);
        delegate = std::make_unique<TNotificationItemDelegate>(QIcon());
    }
    QFont notesFont;
    std::unique_ptr<TNotificationItemDelegate> delegate;
};

// Runs every case through Layout and checks the caption, the notes, the date and the overlaps in
// turn, with SCOPED_TRACE naming the failing case.
TEST_F(NotificationItemLayoutTest, TitleTakesTwoLinesAtMostNotesWhatIsLeftAndTheDateStaysWhole) {
    const QString date = QStringLiteral("28/11/2024 23:59:58");
    const Case cases[] = {
        {"short texts", ShortText, ShortText, date, 320},
        {"long title", LongTitle, ShortText, date, 320},
        {"long description", ShortText, LongDescription, date, 320},
        {"both long", LongTitle, LongDescription, date, 320},
        {"both long, narrow", LongTitle, LongDescription, date, 200},
        {"one long word each", OneWord, OneWord, date, 320},
        {"title of four lines", QStringLiteral("Première\nDeuxième\nTroisième\nQuatrième"), LongDescription, date, 320},
        {"no description", LongTitle, QString(), date, 320},
        {"no date", LongTitle, LongDescription, QString(), 320},
        {"date alone", ShortText, LongDescription, QStringLiteral("28/11/2024"), 320},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The item starts at (5, 95) rather than the origin, so a layout that ignored the item's
        // corner would put lines outside it and fail item.contains.
        const QRect item(5, 95, entry.itemWidth, TNotificationItemDelegate::ItemHeight);
        // The title gets the same leading line feed as in PaintedItem, which is why the first
        // caption line is expected empty.
        const NotificationItemLayout layout =
            delegate->Layout(item, QLatin1Char('\n') + entry.title, entry.description, entry.date, notesFont);

        // The caption: its empty first line, then two lines of title at most.
        ASSERT_GE(layout.caption.size(), 2u);
        // Two entries mean the title took one line, three mean it took two; more would be a third
        // title line.
        EXPECT_LE(layout.caption.size(), 3u);
        EXPECT_TRUE(layout.caption.front().text.isEmpty());
        // Rebuilds the title as shown, joining the two lines with the space the wrap consumed.
        const QString titleShown = layout.caption.size() == 3
                                       ? layout.caption[1].text + QLatin1Char(' ') + layout.caption[2].text
                                       : layout.caption[1].text;
        // The title's own line breaks become spaces before comparing; the four-line title cannot
        // show whole in two lines, so there the last caption line must end with the ellipsis.
        if (titleShown.simplified() != QString(entry.title).replace(QLatin1Char('\n'), QLatin1Char(' '))) {
            EXPECT_TRUE(layout.caption.back().text.endsWith(Ellipsis)) << layout.caption.back().text.toStdString();
        }

        // The notes: at least one line when there are any; cut short with "…".
        if (!entry.description.isEmpty()) {
            ASSERT_FALSE(layout.notes.empty());
            QStringList shown;
            for (const ItemTextLine& line : layout.notes)
                shown << line.text;
            // simplified() collapses whitespace, so differences due only to where lines wrapped do
            // not count as a cut.
            if (shown.join(QLatin1Char(' ')).simplified() != entry.description.simplified()) {
                EXPECT_TRUE(layout.notes.back().text.endsWith(Ellipsis)) << layout.notes.back().text.toStdString();
            }
        } else {
            EXPECT_TRUE(layout.notes.empty());
        }

        // The date: whole, inside the item, covered by no text.
        EXPECT_EQ(layout.info.text, entry.date);
        EXPECT_TRUE(Fits(layout.info, delegate->InfoFont()));
        EXPECT_TRUE(item.contains(layout.info.rect)) << layout.info.rect.top() << " " << layout.info.rect.bottom();

        // Every line reads whole inside the item, and no two overlap.
        std::vector<std::pair<ItemTextLine, QFont>> lines;
        for (const ItemTextLine& line : layout.caption)
            lines.emplace_back(line, delegate->CaptionFont());
        for (const ItemTextLine& line : layout.notes)
            lines.emplace_back(line, notesFont);
        for (std::size_t index = 0; index < lines.size(); ++index) {
            const auto& [line, font] = lines[index];
            EXPECT_TRUE(Fits(line, font)) << index << ": " << line.text.toStdString();
            EXPECT_TRUE(item.contains(line.rect)) << index << ": " << line.text.toStdString();
            // The date's rectangle is only tested for overlap when there is a date to show.
            if (!entry.date.isEmpty()) {
                EXPECT_FALSE(line.rect.intersects(layout.info.rect)) << index << ": " << line.text.toStdString();
            }
            EXPECT_FALSE(line.rect.intersects(layout.star)) << index;
            // Every pair of lines is compared once, so any overlap between any caption and notes
            // line is caught.
            for (std::size_t other = index + 1; other < lines.size(); ++other)
                EXPECT_FALSE(line.rect.intersects(lines[other].first.rect)) << index << " and " << other;
        }
    }
}

// LongDescription repeated 4000 times gives roughly a million characters, for both the title and
// the notes.
TEST_F(NotificationItemLayoutTest, TextOfAMillionCharactersIsCutToWhatCanBeSeen) {
    const QString huge = LongDescription.repeated(4000);
    const NotificationItemLayout layout =
        delegate->Layout(QRect(0, 0, 320, 80), QLatin1Char('\n') + huge, huge, QStringLiteral("28/11/2024"), notesFont);
    // Exactly three entries: the empty first line and two title lines, the second of them cut.
    ASSERT_EQ(layout.caption.size(), 3u);
    EXPECT_TRUE(layout.caption.back().text.endsWith(Ellipsis));
    ASSERT_FALSE(layout.notes.empty());
    EXPECT_TRUE(layout.notes.back().text.endsWith(Ellipsis));
}

// The glyphs of every line are drawn inside the line's rectangle, which lies inside the item,
// and no two lines overlap.
void ExpectInkWithinLines(const std::vector<ItemTextLine>& lines, const QFont& font, const QRect& item,
                          Qt::LayoutDirection direction = Qt::LeftToRight) {
    // Checks, for each line, that its rectangle is inside the item, that its measured ink is
    // inside its rectangle, and that it does not overlap the line before it.
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const ItemTextLine& line = lines[index];
        const std::string text = line.text.toStdString();
        EXPECT_TRUE(item.contains(line.rect)) << index << ": " << text;
        const QRect ink = TextInk::LineInk(line, font, Qt::AlignLeft, direction);
        // A null ink rectangle, as for the empty first caption line, has nothing to contain and
        // passes.
        EXPECT_TRUE(ink.isNull() || line.rect.contains(ink))
            << index << ": " << text << " ink from " << ink.top() << " to " << ink.bottom() << ", line from "
            << line.rect.top() << " to " << line.rect.bottom();
        if (index > 0) {
            EXPECT_FALSE(line.rect.intersects(lines[index - 1].rect)) << index << ": " << text;
        }
    }
}

// Lays out every script's sample text in every family TextInk provides and checks that no glyph is
// drawn outside its line.
TEST_F(NotificationItemLayoutTest, EveryLineHoldsItsGlyphsInEveryFontAndScript) {
    // Without the fonts TextInk needs, the glyph checks would measure substitutes, so the test
    // stops here.
    ASSERT_TRUE(TextInk::RequireFonts());
    const QRect item(5, 95, 320, TNotificationItemDelegate::ItemHeight);
    for (const char* family : TextInk::Families()) {
        for (const TextInk::Script& script : TextInk::Scripts()) {
            SCOPED_TRACE(testing::Message() << family << ", " << script.name);
            // The Fonts overload takes caption, notes and info fonts in that order, each being the
            // usual font moved into the family under test.
            const TNotificationItemDelegate::Fonts fonts{TextInk::InFamily(delegate->CaptionFont(), family),
                                                         TextInk::InFamily(notesFont, family),
                                                         TextInk::InFamily(delegate->InfoFont(), family)};
            const NotificationItemLayout layout = delegate->Layout(
                item, QLatin1Char('\n') + script.title, script.description, QStringLiteral("28/11/2024"), fonts);
            ASSERT_EQ(layout.caption.size(), 3u);
            ASSERT_FALSE(layout.notes.empty());
            const Qt::LayoutDirection direction = script.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
            ExpectInkWithinLines(layout.caption, fonts.caption, item, direction);
            ExpectInkWithinLines(layout.notes, fonts.notes, item, direction);
            // The date line is measured left to right whatever the script of the rest.
            ExpectInkWithinLines({layout.info}, fonts.info, item);
            // The first notes line must start strictly below the last caption line, not merely
            // touch it.
            EXPECT_GT(layout.notes.front().rect.top(), layout.caption.back().rect.bottom());
        }
    }
}

// An item of the list, painted as the list paints it, on white.
QImage PaintedItem(const TNotificationItemDelegate& delegate, const QString& title, const QString& notes) {
    // The list is never shown: it supplies the model, its font and the style option that paint
    // needs.
    QListWidget list;
    list.resize(340, 200);
    auto* item = new QListWidgetItem(QLatin1Char('\n') + title, &list);
    // The notes travel in their own role beside the display text, which holds the title after its
    // line feed.
    item->setData(NotificationItemRole::Notes, notes);
    QImage image(320, TNotificationItemDelegate::ItemHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.initFrom(&list);
    // The item rectangle is the whole image, so image columns and rows match the coordinates
    // Layout returns for image.rect().
    option.rect = image.rect();
    option.font = list.font();
    // Black text on a white background gives ink that stands out from the white.
    option.palette.setColor(QPalette::Text, Qt::black);
    delegate.paint(&painter, option, list.model()->index(0, 0));
    return image;
}

// Paints each script's short line as title and notes and checks where its ink lies in the painted
// image.
TEST_F(NotificationItemLayoutTest, RightToLeftLinesEndAtTheRightEdgeAndLeftToRightOnesStartAtTheLeft) {
    ASSERT_TRUE(TextInk::RequireFonts());
    // The text area leaves 4 pixels on each side plus LeftGraphicWidth on the left; its right() is
    // 4 + LeftGraphicWidth + (312 - LeftGraphicWidth) - 1 = 315, whatever LeftGraphicWidth is.
    const QRect textArea(4 + TNotificationItemDelegate::LeftGraphicWidth, 4,
                         320 - 8 - TNotificationItemDelegate::LeftGraphicWidth, 72);
    for (const TextInk::Script& script : TextInk::Scripts()) {
        SCOPED_TRACE(script.name);
        const QImage image = PaintedItem(*delegate, script.shortLine, script.shortLine);
        // Same rectangle and the application font, which is also the font passed in PaintedItem,
        // so the layout's line rectangles tell which image rows each painted line occupies.
        const NotificationItemLayout layout = delegate->Layout(image.rect(), QLatin1Char('\n') + script.shortLine,
                                                               script.shortLine, QString(), QApplication::font());
        // A short line fits in one title line, so the caption is the empty line plus one.
        ASSERT_EQ(layout.caption.size(), 2u);
        for (const ItemTextLine& line : {layout.caption[1], layout.notes.front()}) {
            // Finds the leftmost and rightmost columns holding ink between the line's top and
            // bottom rows; left greater than right means none was found.
            const auto [left, right] = TextInk::InkColumns(image, line.rect.top(), line.rect.bottom());
            ASSERT_LE(left, right) << "no ink";
            if (script.rightToLeft) {
                // Right-to-left ink must reach within 3 pixels of the right edge (column 312 or
                // beyond) and start more than 20 pixels inside the left edge, so a line laid out
                // from the left fails.
                EXPECT_GE(right, textArea.right() - 3) << line.text.toStdString();
                EXPECT_GT(left, textArea.left() + 20) << line.text.toStdString();
            } else {
                EXPECT_LE(left, textArea.left() + 3) << line.text.toStdString();
            }
        }
    }
}

}  // namespace
