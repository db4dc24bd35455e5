#include "ui/common/screen_units.h"

#include <algorithm>
#include <cmath>

#include "core/patch.h"

namespace bw {

namespace {

double twipsPerPixel = 15.0;

}  // namespace

double TwipsPerPixel() {
    return twipsPerPixel;
}

void SetTwipsPerPixel(double twips) {
    if (twips > 0) twipsPerPixel = twips;
}

double TwipsPerPixelForFont(double points) {
    constexpr double kDefaultTwips = 15.0;
    constexpr double kDefaultPoints = 9.0;
    return points > kDefaultPoints ? kDefaultTwips * kDefaultPoints / points : kDefaultTwips;
}

double LayoutPoints(double points) {
    return points * 15.0 / twipsPerPixel;
}

int PixelsFromTwips(double twips) {
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}

QRect PixelRectFromTwips(int left, int top, int width, int height) {
    return {PixelsFromTwips(left), PixelsFromTwips(top), PixelsFromTwips(width),
            PixelsFromTwips(height)};
}

double ProgressUnits(int patchesDone) {
    return static_cast<float>(44.632 * patchesDone / static_cast<double>(kSetPatches));
}

int PixelsFromUnits(double units) {
    return PixelsFromTwips(std::max(units, 0.0) * kTwipsPerUnitX);
}

}  // namespace bw
