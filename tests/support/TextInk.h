#pragma once

#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

#include "TextElision.h"

// Fonts and scripts that the layout of the notifier's texts is checked over: the fonts that a
// desktop gives for "Tahoma" (DejaVu Sans on a plain Debian, Noto Sans where it is installed)
// and texts of scripts that those fonts draw through a fallback font (Chinese, Japanese) or
// right to left (Arabic, Hebrew). scripts/install-deps installs every font named here.
namespace TextInk {

struct Script {
    const char* name;
    QString title;        // long enough to need two lines in the pop-up's title
    QString description;  // long enough to fill any box it is shown in
    QString shortLine;    // one line in any box
    bool rightToLeft;
};

inline const std::vector<const char*>& Families() {
    static const std::vector<const char*> families{"DejaVu Sans", "Noto Sans"};
    return families;
}

inline const std::vector<Script>& Scripts() {
    static const std::vector<Script> scripts{
        {"French", QStringLiteral("Le registre paroissial de Vézelay (1692-1792) est en ligne"),
         QStringLiteral("Les baptêmes, mariages et sépultures de la paroisse Sainte-Madeleine ont été numérisés "
                        "et indexés par les bénévoles du cercle. ")
             .repeated(8),
         QStringLiteral("Naissances à Vézelay"), false},
        {"Chinese", QStringLiteral("韦兹莱教区登记簿（1692年至1792年）现已上线，欢迎各位家谱爱好者查阅"),
         QStringLiteral("圣玛德莲教区的洗礼、婚姻和葬礼记录已由协会的志愿者数字化并编入索引。").repeated(8),
         QStringLiteral("韦兹莱的出生记录"), false},
        {"Japanese", QStringLiteral("ヴェズレー教区簿冊（一六九二年から一七九二年）がオンラインで公開されました"),
         QStringLiteral("サント・マドレーヌ教区の洗礼、結婚、埋葬の記録は、会のボランティアによってデジタル化され、"
                        "索引が付けられました。")
             .repeated(8),
         QStringLiteral("ヴェズレーの出生記録"), false},
        {"Arabic", QStringLiteral("سجل أبرشية فيزليه من عام ألف وستمائة واثنين وتسعين متاح الآن على الإنترنت"),
         QStringLiteral("قام متطوعو الجمعية برقمنة وفهرسة سجلات المعمودية والزواج والدفن في أبرشية القديسة مادلين. ")
             .repeated(8),
         QStringLiteral("مواليد فيزليه"), true},
        {"Hebrew", QStringLiteral("פנקס הקהילה של וזלה משנת אלף שש מאות תשעים ושתיים זמין עכשיו ברשת האינטרנט"),
         QStringLiteral("מתנדבי האגודה סרקו ומפתחו את רישומי הטבילה, הנישואין והקבורה של קהילת מדלן הקדושה. ")
             .repeated(8),
         QStringLiteral("לידות בווזלה"), true},
    };
    return scripts;
}

// Titles wider than the pop-up's title box in its font at full size, that a smaller size shows
// whole: a little wider (in some fonts a line of them and a bit; CJK in any font), so that one
// line cannot hold them and two can, and titles that end with "…" of their own, whose last
// character does not tell whether they were cut.
struct Title {
    const char* name;
    QString text;
};

inline const std::vector<Title>& TitlesASmallerSizeShowsWhole() {
    static const std::vector<Title> titles{
        {"French", QStringLiteral("Image immense en pixels (12000 × 9000)")},
        {"Japanese", QStringLiteral("戸籍謄本の読み方講座を十二月に開催します")},
        {"Chinese", QStringLiteral("家谱研究会将于十二月举办户籍档案阅读讲座")},
        {"French-own-ellipsis", QStringLiteral("Image immense en pixels (12000 × 9000)…")},
        {"French-two-lines-own-ellipsis",
         QStringLiteral("Les registres paroissiaux de la commune de Saint-Martin numérisés et mis en ligne…")},
        {"Japanese-two-lines-own-ellipsis",
         QStringLiteral("戸籍謄本の読み方講座を十二月に開催します。明治時代の古い戸籍の読み方を学びましょう…")},
    };
    return titles;
}

// Fails the test, saying how to mend it, when the family is not installed: fontconfig would
// quietly give another font, and the checks would pass for the wrong reason.
inline bool RequireFamily(const QString& family) {
    if (QFontDatabase::families().contains(family))
        return true;
    ADD_FAILURE() << "the font \"" << family.toStdString()
                  << "\" is not installed: scripts/install-deps installs it (fonts-noto-core, fonts-noto-cjk)";
    return false;
}

// Every font that the tables of this file need is installed, the fallback fonts included.
inline bool RequireFonts() {
    bool all = true;
    for (const char* family : Families())
        all = RequireFamily(QString::fromLatin1(family)) && all;
    for (const char* fallback : {"Noto Sans CJK SC", "Noto Sans CJK JP"})
        all = RequireFamily(QString::fromLatin1(fallback)) && all;
    return all;
}

inline QFont InFamily(QFont font, const char* family) {
    font.setFamilies({QString::fromLatin1(family)});
    return font;
}

// The smallest rectangle that holds every pixel darker than mid grey that draw paints on a
// white canvas, in the coordinates of canvas (which the image covers); null when none is.
inline QRect InkBounds(const std::function<void(QPainter&)>& draw, const QRect& canvas) {
    QImage image(canvas.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.translate(-canvas.topLeft());
        painter.setPen(Qt::black);
        draw(painter);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    return ink.translated(canvas.topLeft());
}

// The ink of one line drawn as the notifier draws its lines.
inline QRect LineInk(const TextLine& line, const QFont& font, Qt::Alignment alignment, Qt::LayoutDirection direction) {
    const QRect canvas = line.rect.adjusted(-40, -40, 40, 40);
    return InkBounds([&](QPainter& painter) { DrawLines(painter, {line}, font, alignment, direction); }, canvas);
}

// The columns of the image, within rows, that hold a pixel darker than mid grey.
inline std::pair<int, int> InkColumns(const QImage& image, int top, int bottom) {
    int first = image.width();
    int last = -1;
    for (int y = std::max(0, top); y <= std::min(bottom, image.height() - 1); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

}  // namespace TextInk
