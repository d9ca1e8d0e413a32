#include <QFontMetrics>
#include <QLabel>
#include <QToolButton>

#include "EventLoopWait.h"
#include "PopupFixture.h"

namespace {

using TFormNotifLayoutTest = PopupFixture;

const QChar Ellipsis(0x2026);

enum class Length { Short, Long, Huge, Unbroken };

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

QString WithoutSpaces(const QString& text) {
    QString kept;
    for (QChar character : text)
        if (!character.isSpace())
            kept.append(character);
    return kept;
}

// The label's text, as drawn in its rectangle, takes no more room than the rectangle, and it is
// the whole of the given text or a start of it that ends with "…".
void ExpectShownWithin(const QLabel* label, const QString& full, bool whole) {
    SCOPED_TRACE(label->objectName().toStdString());
    const QString shown = label->text();
    const std::string start = shown.left(200).toStdString();
    ASSERT_LT(shown.size(), 10'000) << "more text than the window can show";
    const QRect area = label->contentsRect();
    const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, area.width(), 1 << 20), flags, shown);
    EXPECT_LE(needed.width(), area.width()) << start;
    EXPECT_LE(needed.height(), area.height()) << start;
    const QString shownLetters = WithoutSpaces(shown);
    if (whole) {
        EXPECT_EQ(shownLetters, WithoutSpaces(full));
        return;
    }
    ASSERT_TRUE(shown.endsWith(Ellipsis)) << start;
    EXPECT_TRUE(WithoutSpaces(full.left(shown.size() + 100)).startsWith(shownLetters.chopped(1))) << start;
}

// No two visible components of the window overlap, and each lies within its parent.
void ExpectNoOverlap(const QWidget* window) {
    QList<const QWidget*> visible;
    for (const QWidget* child : window->findChildren<QWidget*>())
        if (child->isVisible())
            visible << child;
    for (const QWidget* child : visible) {
        EXPECT_TRUE(child->parentWidget()->rect().contains(child->geometry()))
            << child->objectName().toStdString() << " leaves its parent";
        const QRect place(child->mapTo(window, QPoint(0, 0)), child->size());
        for (const QWidget* other : visible) {
            if (other == child || other->isAncestorOf(child) || child->isAncestorOf(other))
                continue;
            const QRect otherPlace(other->mapTo(window, QPoint(0, 0)), other->size());
            EXPECT_FALSE(place.intersects(otherPlace))
                << child->objectName().toStdString() << " overlaps " << other->objectName().toStdString();
        }
    }
}

TEST_F(TFormNotifLayoutTest, EveryTextFitsItsPlaceAndNothingOverlaps) {
    for (Length length : {Length::Short, Length::Long, Length::Huge, Length::Unbroken}) {
        for (bool picture : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "length " << int(length) << (picture ? " with" : " without") << " a picture");
            MakeForm();
            auto record = Record(1, picture ? QStringLiteral("http://127.0.0.1:1/image.jpg") : QString());
            record->SetTitle(Title(length));
            record->SetDescription(Description(length));
            record->SetDomain(Domain(length));
            form->AddNotification(std::move(record));
            form->ShowNext();
            ASSERT_TRUE(form->isVisible());
            EXPECT_EQ(form->ImageEnView->isVisible(), picture);

            ExpectNoOverlap(form.get());
            const bool whole = length == Length::Short;
            ExpectShownWithin(form->LabelTitle, Title(length), whole);
            ExpectShownWithin(form->LabelDesc, Description(length), whole);
            ExpectShownWithin(form->LabelDomain, Domain(length), whole);
            // The description fills the space below the picture, down to the bottom margin.
            const int descTop = form->LabelDesc->geometry().top();
            EXPECT_EQ(
                descTop,
                (picture ? static_cast<QWidget*>(form->ImageEnView) : form->LabelTitle)->geometry().bottom() + 11);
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
    ASSERT_EQ(form->GetTag(), UpdateNoticeID);
    EXPECT_FALSE(form->ImageEnView->isVisible());
    ExpectNoOverlap(form.get());
    ExpectShownWithin(form->LabelTitle, QStringLiteral("Mise à jour"), true);
    ExpectShownWithin(form->LabelDesc, QStringLiteral("Une nouvelle mise à jour est disponible"), true);
    EXPECT_EQ(form->LabelDomain->text(), "");
    EXPECT_EQ(form->BtGoTo->text(), "Installer");
}

}  // namespace
