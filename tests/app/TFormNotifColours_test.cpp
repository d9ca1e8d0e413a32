/*
 * Checks that the pop-up's domain line stands out enough from what is painted behind it. The test
 * shows one record, grabs the window as an image and cuts out the label's rectangle. It takes the
 * most common pixel colour there as the background and compares it with the label's foreground
 * palette colour through the WCAG contrast ratio. A separate test pins the ratio itself to known
 * colour pairs.
 */
#include <QHash>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cmath>

#include "PopupFixture.h"

namespace {

using TFormNotifColoursTest = PopupFixture;

// Relative luminance of an sRGB colour, as WCAG 2 defines it.
double RelativeLuminance(const QColor& colour) {
    // Undoes the sRGB transfer curve for one 0 to 255 channel: a straight segment near black and a
    // power curve above it.
    auto linear = [](int channel) {
        const double value = channel / 255.0;
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

double ContrastRatio(const QColor& first, const QColor& second) {
    const double lighter = std::max(RelativeLuminance(first), RelativeLuminance(second));
    const double darker = std::min(RelativeLuminance(first), RelativeLuminance(second));
    // The 0.05 added to both sides keeps the ratio finite on black, and the argument order does
    // not matter. Black on white gives (1 + 0.05) / (0 + 0.05) = 21.
    return (lighter + 0.05) / (darker + 0.05);
}

// The colour that most pixels of the area have.
QColor MostFrequentColour(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int mostCount = 0;
    // Only a strictly larger count replaces the leader, so on a tie the colour met first in the
    // hash's unspecified order wins. An empty image never enters either loop and returns the
    // initial value.
    for (auto count = counts.cbegin(); count != counts.cend(); ++count)
        if (count.value() > mostCount) {
            most = count.key();
            mostCount = count.value();
        }
    return QColor::fromRgb(most);
}

TEST(ContrastRatio, MatchesKnownPairs) {
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio(QColor(122, 122, 122), Qt::white), 4.29, 0.01);
    EXPECT_NEAR(ContrastRatio(QColor(118, 118, 118), Qt::white), 4.54, 0.01);
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::white), 1.0, 0.001);
}

// The domain line is small text: it must read at 4.5:1 at least against what is drawn behind it.
TEST_F(TFormNotifColoursTest, DomainLineReadsAtLeastFourAndAHalfToOneAgainstItsBackground) {
    form->AddNotification(Record(1));
    form->ShowNext();
    const QImage window = form->grab().toImage();
    // mapTo gives the label's top-left corner in window coordinates, which is where its pixels sit
    // in the grabbed image.
    const QRect place(form->LabelDomain->mapTo(form.get(), QPoint(0, 0)), form->LabelDomain->size());
    const QColor background = MostFrequentColour(window.copy(place));
    const QColor text = form->LabelDomain->palette().color(form->LabelDomain->foregroundRole());
    EXPECT_GE(ContrastRatio(text, background), 4.5)
        << "text " << text.name().toStdString() << " on " << background.name().toStdString();
}

}  // namespace
