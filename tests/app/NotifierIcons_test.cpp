/*
 * Checks the look of DeleteSymbol by drawing it at 16 by 16 pixels with a scale of 1 and sampling
 * chosen points. The cross must be white, the disc around it red, and the corners transparent.
 */
#include "NotifierIcons.h"
#include "WidgetTestApplication.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

enum class Expected { White, Red, Transparent };

// Colours are matched by loose bands, not exact values, so smoothed edges still pass. For example,
// red needs alpha above 200, red above 180, and green and blue below 90.
bool Matches(const QColor& colour, Expected expected) {
    switch (expected) {
        case Expected::White:
            return colour.alpha() > 200 && colour.red() > 220 && colour.green() > 220 && colour.blue() > 220;
        case Expected::Red:
            return colour.alpha() > 200 && colour.red() > 180 && colour.green() < 90 && colour.blue() < 90;
        case Expected::Transparent:
            return colour.alpha() < 30;
    }
    // Reached only for a value outside the enum; returning false makes such a case fail.
    return false;
}

TEST(NotifierIconsTest, DeleteSymbolIsAWhiteCrossOnARedDisc) {
    WidgetTestApplication();
    const QImage image = DeleteSymbol().pixmap(QSize(16, 16), 1.0).toImage();
    ASSERT_EQ(image.size(), QSize(16, 16));
    const struct {
        QPoint point;
        Expected colour;
        const char* where;
    } cases[] = {
        {{8, 8}, Expected::White, "centre of the cross"},
        {{5, 5}, Expected::White, "arm of the cross"},
        {{10, 5}, Expected::White, "other arm of the cross"},
        {{8, 2}, Expected::Red, "disc above the cross"},
        {{2, 8}, Expected::Red, "disc left of the cross"},
        {{13, 8}, Expected::Red, "disc right of the cross"},
        {{0, 0}, Expected::Transparent, "corner outside the disc"},
        {{15, 15}, Expected::Transparent, "opposite corner"},
    };
    for (const auto& entry : cases) {
        const QColor colour = image.pixelColor(entry.point);
        // On failure, the message names the sampled point and prints its colour as #AARRGGBB.
        EXPECT_TRUE(Matches(colour, entry.colour)) << entry.where << ": " << colour.name(QColor::HexArgb).toStdString();
    }
}

}  // namespace
