/*
 * Checks the pop-up's text layout against short, long, huge and unbroken inputs, and against a set
 * of font families and scripts. Each test builds a form, queues one record, shows it and inspects
 * the three ElidedLabel widgets through the lines they report. Every line must fit inside its
 * label and be either the whole text or a cut ending in an ellipsis. In the font tests, each
 * line's drawn glyphs must also stay inside that line's own rectangle. A shared helper checks that
 * no two visible child widgets overlap or leave their parent, and looping tests call MakeForm for
 * each case so that no state carries over.
 */
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QToolButton>

#include "EventLoopWait.h"
#include "PopupFixture.h"
#include "TextInk.h"

namespace {

using TFormNotifLayoutTest = PopupFixture;

const QChar Ellipsis(0x2026);

enum class Length { Short, Long, Huge, Unbroken };

// Returns at least atLeast characters. For "a/" and 1,000,000 it repeats the piece 500,001 times,
// giving 1,000,002 characters.
QString Repeated(const QString& piece, qsizetype atLeast) {
    return piece.repeated(atLeast / piece.size() + 1);
}

QString Title(Length length) {
    switch (length) {
        case Length::Short:
            return QStringLiteral("Registres de Lyon");
        case Length::Long:
            return QStringLiteral(
                "Nouveaux relevés : les registres paroissiaux de Saint-Germain-des-Prés, "
                "de Saint-Sulpice et de Saint-Eustache, de 1670 à 1792, sont en ligne");
        case Length::Huge:
            // The Huge and Unbroken cases reach a million characters, far more than the window can
            // draw, so they exercise cutting. Unbroken gives the wrapper no space to break at.
            return Repeated(QStringLiteral("Mariages de Bretagne "), 1'000'000);
        case Length::Unbroken:
            return QString(1'000'000, u'é');
    }
    return {};
}

QString Description(Length length) {
    switch (length) {
        case Length::Short:
            return QStringLiteral("Des actes retrouvés.");
        case Length::Long:
            return Repeated(QStringLiteral("Les tables décennales de l'Ain ont été indexées par les bénévoles "
                                           "du cercle ; on y trouve naissances, mariages et décès.\n"),
                            3000);
        case Length::Huge:
            return Repeated(QStringLiteral("Arbre généalogique des familles du Morvan. "), 1'000'000);
        case Length::Unbroken:
            return QString(1'000'000, u'x');
    }
    return {};
}

QString Domain(Length length) {
    switch (length) {
        case Length::Short:
            return QStringLiteral("https://cercle.example/");
        case Length::Long:
            return QStringLiteral(
                "https://www.archives-departementales-exemple.fr/recherche/"
                "registres-paroissiaux-et-etat-civil/nouveautes");
        case Length::Huge:
            return QStringLiteral("https://genealogie.example/") + Repeated(QStringLiteral("a/"), 1'000'000);
        case Length::Unbroken:
            return QString(1'000'000, u'w');
    }
    return {};
}

// Comparing text without whitespace lets a wrapped label match the text it was given, even where
// spaces became line breaks or vanished at line ends.
QString WithoutSpaces(const QString& text) {
    QString kept;
    for (QChar character : text)
        if (!character.isSpace())
            kept.append(character);
    return kept;
}

// The label's text, as drawn in its rectangle, takes no more room than the rectangle, and it is
// the whole of the given text or a start of it that ends with "…".
void ExpectShownWithin(const ElidedLabel* label, const QString& full, bool whole) {
    SCOPED_TRACE(label->objectName().toStdString());
    const QString shown = label->text();
    const std::string start = shown.left(200).toStdString();
    // Checked first, so that a label that kept a whole million-character text fails here instead
    // of running the per-line checks over it.
    ASSERT_LT(shown.size(), 10'000) << "more text than the window can show";
    const QRect area = label->contentsRect();
    const QFontMetrics metrics(label->DrawnFont());
    // Each reported line must lie inside the label's contents rectangle. Its text must also be no
    // wider, in the font actually drawn, than the line's rectangle.
    for (const TextLine& line : label->Lines()) {
        EXPECT_TRUE(area.contains(line.rect)) << line.text.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(line.text), line.rect.width()) << line.text.toStdString();
    }
    const QString shownLetters = WithoutSpaces(shown);
    if (whole) {
        EXPECT_EQ(shownLetters, WithoutSpaces(full));
        return;
    }
    ASSERT_TRUE(shown.endsWith(Ellipsis)) << start;
    // Drops the ellipsis, then requires the shown letters to be a start of the given text. Taking
    // only shown.size() + 100 characters of the original keeps the work small for huge texts. The
    // extra 100 leaves slack for spaces the label did not keep.
    EXPECT_TRUE(WithoutSpaces(full.left(shown.size() + 100)).startsWith(shownLetters.chopped(1))) << start;
}

// No two visible components of the window overlap, and each lies within its parent.
void ExpectNoOverlap(const QWidget* window) {
    QList<const QWidget*> visible;
    // findChildren walks the whole tree, so nested widgets are checked too. Hidden widgets are
    // skipped.
    for (const QWidget* child : window->findChildren<QWidget*>())
        if (child->isVisible())
            visible << child;
    for (const QWidget* child : visible) {
        EXPECT_TRUE(child->parentWidget()->rect().contains(child->geometry()))
            << child->objectName().toStdString() << " leaves its parent";
        const QRect place(child->mapTo(window, QPoint(0, 0)), child->size());
        for (const QWidget* other : visible) {
            // A widget always overlaps its own ancestors and descendants, so only unrelated pairs
            // are compared. Each pair is checked in both orders.
            if (other == child || other->isAncestorOf(child) || child->isAncestorOf(other))
                continue;
            const QRect otherPlace(other->mapTo(window, QPoint(0, 0)), other->size());
            EXPECT_FALSE(place.intersects(otherPlace))
                << child->objectName().toStdString() << " overlaps " << other->objectName().toStdString();
        }
    }
}

TEST_F(TFormNotifLayoutTest, EveryTextFitsItsPlaceAndNothingOverlaps) {
    // Four lengths, each with and without a picture, give eight cases, each on a fresh form.
    for (Length length : {Length::Short, Length::Long, Length::Huge, Length::Unbroken}) {
        for (bool picture : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "length " << int(length) << (picture ? " with" : " without") << " a picture");
            MakeForm();
            // An empty picture address is the no-picture case; the other address points at the
            // local machine.
            auto record = Record(1, picture ? QStringLiteral("http://127.0.0.1:1/image.jpg") : QString());
            record->SetTitle(Title(length));
            record->SetDescription(Description(length));
            record->SetDomain(Domain(length));
            form->AddNotification(std::move(record));
            form->ShowNext();
            ASSERT_TRUE(form->isVisible());
            EXPECT_EQ(form->ImageEnView->isVisible(), picture);

            ExpectNoOverlap(form.get());
            // Only the short texts are expected whole; every longer one must end in an ellipsis.
            const bool whole = length == Length::Short;
            ExpectShownWithin(form->LabelTitle, Title(length), whole);
            ExpectShownWithin(form->LabelDesc, Description(length), whole);
            ExpectShownWithin(form->LabelDomain, Domain(length), whole);
            // The description fills the space below the picture, down to the bottom margin.
            const int descTop = form->LabelDesc->geometry().top();
            // QRect::bottom() is the last row inside a rectangle. Adding 11 therefore leaves ten
            // empty rows between the description and the widget above it.
            EXPECT_EQ(
                descTop,
                (picture ? static_cast<QWidget*>(form->ImageEnView) : form->LabelTitle)->geometry().bottom() + 11);
            // Likewise, height - 11 leaves ten rows of the body free below the description's last
            // row.
            EXPECT_EQ(form->LabelDesc->geometry().bottom(), form->PanelBody->height() - 11);
            // The picture's worker ends before its window goes.
            EXPECT_TRUE(ProcessEventsUntil([&] { return form->PictureLoading->Running() == 0; }));
        }
    }
}

TEST_F(TFormNotifLayoutTest, TitleKeepsTwoLinesAndTheDomainReadsFromItsStart) {
    auto record = Record(1);
    record->SetTitle(Title(Length::Long));
    record->SetDomain(Domain(Length::Long));
    form->AddNotification(std::move(record));
    form->ShowNext();
    // A height of 39 pixels with exactly one line break means the long title is cut to two lines,
    // not one and not three.
    EXPECT_EQ(form->LabelTitle->height(), 39);
    EXPECT_EQ(form->LabelTitle->text().count(u'\n'), 1) << form->LabelTitle->text().toStdString();
    EXPECT_TRUE(form->LabelDomain->text().startsWith(QStringLiteral("https://www.archives-")));
    EXPECT_TRUE(form->LabelDomain->text().endsWith(Ellipsis));
    // The window is named after the title it shows, not after the whole text.
    EXPECT_LE(form->windowTitle().size(), form->LabelTitle->text().size());
}

TEST_F(TFormNotifLayoutTest, UpdateNoticeShowsWholeWithoutOverlap) {
    WriteInstaller(7, 0, 0, 0);
    AddUpdateNotice();
    form->ShowNext();
    // The update notice has its own tag and shows no picture. Its domain is empty and its button
    // reads Installer.
    ASSERT_EQ(form->GetTag(), UpdateNoticeID);
    EXPECT_FALSE(form->ImageEnView->isVisible());
    ExpectNoOverlap(form.get());
    ExpectShownWithin(form->LabelTitle, QStringLiteral("Mise à jour"), true);
    ExpectShownWithin(form->LabelDesc, QStringLiteral("Une nouvelle mise à jour est disponible"), true);
    EXPECT_EQ(form->LabelDomain->text(), "");
    EXPECT_EQ(form->BtGoTo->text(), "Installer");
}

// Each line's glyphs are drawn inside the line's rectangle, the lines inside the label, and no
// two lines overlap.
void ExpectInkWithinLines(const ElidedLabel* label) {
    SCOPED_TRACE(label->objectName().toStdString());
    const std::vector<TextLine>& lines = label->Lines();
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const TextLine& line = lines[index];
        EXPECT_TRUE(label->contentsRect().contains(line.rect)) << index << ": " << line.text.toStdString();
        const QRect ink = TextInk::LineInk(line, label->DrawnFont(), label->alignment(), label->DrawnDirection());
        // A null ink rectangle passes, as for a line with nothing visible. Otherwise every drawn
        // pixel, accents and descenders included, must stay within the line's rectangle.
        EXPECT_TRUE(ink.isNull() || line.rect.contains(ink))
            << index << ": " << line.text.toStdString() << " ink from " << ink.top() << " to " << ink.bottom()
            << ", line from " << line.rect.top() << " to " << line.rect.bottom();
        if (index > 0) {
            // Strictly greater means consecutive lines never share even one pixel row.
            EXPECT_GT(line.rect.top(), lines[index - 1].rect.bottom()) << index;
        }
    }
}

// The pop-up's labels in the family that the desktop gives for their font.
void UseFamily(TFormNotif& form, const char* family) {
    for (ElidedLabel* label : {form.LabelTitle, form.LabelDesc, form.LabelDomain})
        label->setFont(TextInk::InFamily(label->font(), family));
}

TEST_F(TFormNotifLayoutTest, TitleShowsTwoLinesAndEveryGlyphStaysInItsLineInEveryFontAndScript) {
    // The loops need the fonts from TextInk; if it reports them unavailable, the test stops here
    // instead of passing with no cases.
    ASSERT_TRUE(TextInk::RequireFonts());
    for (const char* family : TextInk::Families()) {
        for (const TextInk::Script& script : TextInk::Scripts()) {
            SCOPED_TRACE(testing::Message() << family << ", " << script.name);
            MakeForm();
            UseFamily(*form, family);
            auto record = Record(1);
            record->SetTitle(script.title);
            record->SetDescription(script.description);
            record->SetDomain(QStringLiteral("https://cercle.example/"));
            form->AddNotification(std::move(record));
            form->ShowNext();
            ASSERT_TRUE(form->isVisible());

            EXPECT_EQ(form->LabelTitle->height(), 39);
            EXPECT_EQ(form->LabelTitle->text().count(u'\n'), 1) << form->LabelTitle->text().toStdString();
            // A short domain must come through unchanged in every family and script.
            EXPECT_EQ(form->LabelDomain->text(), QStringLiteral("https://cercle.example/"));
            ExpectNoOverlap(form.get());
            for (ElidedLabel* label : {form->LabelTitle, form->LabelDesc, form->LabelDomain})
                ExpectInkWithinLines(label);
            // The description's lines start at the right for right-to-left text.
            const QImage desc = form->LabelDesc->grab().toImage();
            const TextLine& first = form->LabelDesc->Lines().front();
            // InkColumns gives the leftmost and rightmost columns with ink in the first line's
            // rows of the grabbed label. The 3-pixel tolerance allows for small offsets at the
            // glyph edges.
            const auto [left, right] = TextInk::InkColumns(desc, first.rect.top(), first.rect.bottom());
            if (script.rightToLeft) {
                EXPECT_GE(right, first.rect.right() - 3);
            } else {
                EXPECT_LE(left, first.rect.left() + 3);
            }
        }
    }
}

TEST_F(TFormNotifLayoutTest, TitleOverOneLineShowsWholeInTheLargestSizeThatHoldsIt) {
    ASSERT_TRUE(TextInk::RequireFonts());
    for (const char* family : TextInk::Families()) {
        for (const TextInk::Title& title : TextInk::TitlesASmallerSizeShowsWhole()) {
            SCOPED_TRACE(testing::Message() << family << ", " << title.name);
            MakeForm();
            form->LabelTitle->setFont(TextInk::InFamily(form->LabelTitle->font(), family));
            auto record = Record(1);
            record->SetTitle(title.text);
            form->AddNotification(std::move(record));
            form->ShowNext();
            const ElidedLabel* label = form->LabelTitle;
            const QRect box = label->contentsRect();
            // This is the case's precondition: in the label's own font the title is wider than the
            // box, so it needs two lines or a smaller size.
            ASSERT_GT(QFontMetrics(label->font()).horizontalAdvance(title.text), box.width()) << "not over one line";

            ExpectShownWithin(label, title.text, true);
            // No larger size shows it whole.
            const int drawnSize = QFontInfo(label->DrawnFont()).pixelSize();
            // When the label shrank the font, one pixel more must no longer fit in two lines of
            // the same box. At full size there is no larger size to try.
            if (drawnSize < QFontInfo(label->font()).pixelSize()) {
                QFont larger = label->DrawnFont();
                larger.setPixelSize(drawnSize + 1);
                EXPECT_TRUE(LayOutText(title.text, larger, box, 2).cut) << "whole in " << drawnSize + 1 << " px too";
            }
            ExpectInkWithinLines(label);
        }
    }
}

}  // namespace
