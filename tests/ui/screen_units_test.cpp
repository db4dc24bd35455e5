// Twips to pixels at the window's layout scale: rounding to nearest, and a factor that start-up
// may change.
#include "ui/common/screen_units.h"

#include <gtest/gtest.h>

namespace {

using namespace bw;

// Puts the factor back, so one case's scale never leaks into the next.
class ScreenUnits : public ::testing::Test {
  protected:
    void TearDown() override { SetTwipsPerPixel(15); }
};

TEST_F(ScreenUnits, TwipsRoundToNearestPixel) {
    struct Case {
        double twips;
        int pixels;
    };
    // 15 twips a pixel: 7 twips are under half a pixel, 8 over; truncation would give 0 and 1.
    const Case cases[] = {{0, 0},   {7, 0},      {8, 1},      {15, 1},     {22, 1}, {23, 2},
                          {120, 8}, {4455, 297}, {8280, 552}, {5265, 351}, {-7, 0}, {-8, -1}};
    for (const Case& c : cases) EXPECT_EQ(PixelsFromTwips(c.twips), c.pixels) << c.twips;
}

TEST_F(ScreenUnits, RectRoundsEachEdgeOnItsOwn) {
    EXPECT_EQ(PixelRectFromTwips(4200, 4920, 3975, 255), QRect(280, 328, 265, 17));
    EXPECT_EQ(PixelRectFromTwips(8, 22, 23, 7), QRect(1, 1, 2, 0));
}

TEST_F(ScreenUnits, FactorSetAtStartUpScalesEveryLength) {
    EXPECT_EQ(TwipsPerPixel(), 15);
    SetTwipsPerPixel(7.5);  // 192 dots per inch
    EXPECT_EQ(PixelsFromTwips(8280), 1104);
    EXPECT_EQ(PixelRectFromTwips(120, 480, 1935, 1860), QRect(16, 64, 258, 248));
    // A factor that is not positive is ignored.
    SetTwipsPerPixel(0);
    SetTwipsPerPixel(-15);
    EXPECT_EQ(TwipsPerPixel(), 7.5);
}

// The layout grows with a desktop font above 9 points, in proportion, and never shrinks.
TEST_F(ScreenUnits, FactorForTheDesktopFont) {
    struct Case {
        double points;
        double twips;
    };
    const Case cases[] = {{9, 15}, {10, 13.5}, {11, 135.0 / 11},   {12, 11.25}, {18, 7.5},
                          {8, 15}, {6.5, 15},  {9.5, 135.0 / 9.5}, {0, 15},     {-1, 15}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TwipsPerPixelForFont(c.points), c.twips) << c.points;
    // At 11 points the 285-twip name box is 23 pixels, not 19.
    SetTwipsPerPixel(TwipsPerPixelForFont(11));
    EXPECT_EQ(PixelsFromTwips(285), 23);
    EXPECT_DOUBLE_EQ(LayoutPoints(9), 11);
    SetTwipsPerPixel(15);
    EXPECT_DOUBLE_EQ(LayoutPoints(9.75), 9.75);
}

// A layout grown with the font is held down as far as its windows, frames included, need to fit
// the screen, and never below the default.
TEST_F(ScreenUnits, FactorHeldToTheScreen) {
    struct Case {
        const char* what;
        double twips;
        QSize available;
        int menuBar;
        double expected;
    };
    const Case cases[] = {
        {"12 pt on 1024 x 768: unchanged", 11.25, {1024, 768}, 25, 11.25},
        {"14 pt on 1280 x 1024: unchanged", 135.0 / 14, {1280, 1024}, 27, 135.0 / 14},
        // 1280 x 800 at a scale of 1.5: the main window's height with its menu bar binds.
        {"14 pt on 853 x 533", 135.0 / 14, {853, 533}, 25, 5265.0 / (533 - 40 - 25)},
        {"a tall narrow screen: the width binds", 7.5, {700, 2000}, 25, 8280.0 / (700 - 40)},
        {"30 pt on 1920 x 1080", 4.5, {1920, 1080}, 40, 5265.0 / (1080 - 40 - 40)},
        {"exactly room for the default layout", 13.5, {552 + 40, 351 + 20 + 40}, 20, 15},
        {"a pixel too narrow for the default layout", 13.5, {551 + 40, 411}, 20, 15},
        {"no room at all", 9, {30, 30}, 20, 15},
        {"the default font on a small screen", 15, {400, 300}, 20, 15},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(TwipsPerPixelToFit(c.twips, c.available, c.menuBar), c.expected) << c.what;
    }
    // Held down, the main window's client area and menu bar fill the room to the pixel.
    SetTwipsPerPixel(TwipsPerPixelToFit(135.0 / 14, {853, 533}, 25));
    EXPECT_EQ(PixelsFromTwips(kClientHeightTwips) + 25 + kWindowFramePixels, 533);
    EXPECT_LE(PixelsFromTwips(kClientWidthTwips) + kWindowFramePixels, 853);
}

TEST_F(ScreenUnits, ProgressFillWidths) {
    // One unit is about 93 twips, six pixels; all 64 patches about 4149 twips, past the
    // 3975-twip (265-pixel) frame.
    EXPECT_NEAR(kTwipsPerUnitX, 92.969, 0.001);
    EXPECT_NEAR(kTwipsPerUnitY, 85.350, 0.001);
    EXPECT_EQ(PixelsFromUnits(1.0), 6);
    EXPECT_EQ(ProgressUnits(0), 0.0);
    EXPECT_EQ(ProgressUnits(64), static_cast<double>(44.632f));
    EXPECT_EQ(PixelsFromUnits(ProgressUnits(64)), 277);
    EXPECT_EQ(PixelsFromUnits(ProgressUnits(32)), 138);
    // A negative width draws nothing rather than a negative rectangle.
    EXPECT_EQ(PixelsFromUnits(-3.0), 0);
    // The fill follows the factor too.
    SetTwipsPerPixel(7.5);
    EXPECT_EQ(PixelsFromUnits(1.0), 12);
}

}  // namespace
