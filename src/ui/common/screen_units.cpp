#include "ui/common/screen_units.h"

#include <algorithm>
#include <cmath>

#include "core/patch.h"

namespace bw {

namespace {

double twipsPerPixel = kDefaultTwipsPerPixel;

}  // namespace

double TwipsPerPixel() {
    return twipsPerPixel;
}

void SetTwipsPerPixel(double twips) {
    if (twips > 0) twipsPerPixel = twips;
}

double TwipsPerPixelForFont(double points) {
    constexpr double kDefaultPoints = 9.0;
    return points > kDefaultPoints ? kDefaultTwipsPerPixel * kDefaultPoints / points
                                   : kDefaultTwipsPerPixel;
}

double TwipsPerPixelToFit(double twips, QSize available, int menuBarHeight) {
    struct Window {
        int width;   // twips, from where the window's client area starts on the screen
        int height;  // twips, and as many pixels more
        int extraPixels;
    };
    // The dialogs' client areas as they lay themselves out: the load dialog at its place from the
    // screen's corner, the save dialog wherever the desktop puts it.
    using layout::kLoadDialog;
    const Window windows[] = {
        {kClientWidthTwips, kClientHeightTwips, menuBarHeight},
        {kLoadDialog.left + kLoadDialog.width, kLoadDialog.top + kLoadDialog.height, 0},
        {layout::kSaveDialogWidth, layout::kSaveDialogHeight, 0},
    };
    double fitting = std::min(twips, kDefaultTwipsPerPixel);
    for (const Window& w : windows) {
        const int width = available.width() - kWindowFramePixels;
        const int height = available.height() - kWindowFramePixels - w.extraPixels;
        if (width <= 0 || height <= 0) return kDefaultTwipsPerPixel;
        fitting = std::max({fitting, w.width / static_cast<double>(width),
                            w.height / static_cast<double>(height)});
    }
    return std::min(fitting, kDefaultTwipsPerPixel);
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
    // Kept on purpose: the width is rounded to float, which changes no pixel; the scale's tests
    // expect the float value.
    return static_cast<float>(44.632 * patchesDone / static_cast<double>(kSetPatches));
}

QRect PixelRectFromTwips(const layout::TwipsRect& twips) {
    return PixelRectFromTwips(twips.left, twips.top, twips.width, twips.height);
}

int PixelsFromUnits(double units) {
    return PixelsFromTwips(std::max(units, 0.0) * kTwipsPerUnitX);
}

}  // namespace bw
