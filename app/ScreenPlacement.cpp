#include "ScreenPlacement.h"

#include <algorithm>

namespace {

// The start of a span of the given length kept between first and last (inclusive); a span
// longer than the room starts at first.
int KeptStart(int wanted, int length, int first, int last) {
    return std::max(first, std::min(wanted, last + 1 - length));
}

}  // namespace

QPoint KeptWithin(const QRect& wanted, const QRect& workArea) {
    return {KeptStart(wanted.x(), wanted.width(), workArea.left(), workArea.right()),
            KeptStart(wanted.y(), wanted.height(), workArea.top(), workArea.bottom())};
}
