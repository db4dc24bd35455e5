#pragma once

#include <QRect>
#include <QSize>

#include "ui/common/layout.h"

// Lengths in twips (1/1440 inch) and in the progress bar's units, turned into the
// device-independent pixels that widgets are placed in. Every control is laid out in twips, at
// the places layout.h gives.

namespace bw {

// Twips to one pixel at the default font: 15, 96 dots per inch.
inline constexpr double kDefaultTwipsPerPixel = 15.0;

// Twips to one pixel; 15 (96 dots per inch) until start-up sets another.
double TwipsPerPixel();

// Sets the factor for every control placed afterwards. A factor that is not positive is ignored.
void SetTwipsPerPixel(double twips);

// The factor for a desktop font of `points`: 15 up to 9 points, and for a larger font 15 * 9 /
// `points`, so that the whole layout grows with the font and every text stays whole. A size that
// is not positive leaves 15.
double TwipsPerPixelForFont(double points);

// What a window's frame (title bar and borders) is allowed around its client area, in pixels.
inline constexpr int kWindowFramePixels = 40;

// `twips`, the factor for the desktop font, raised where needed so that the layout's windows fit
// a screen whose available area is `available` pixels: the main window's client area with its
// menu bar `menuBarHeight` pixels high, the load dialog's client area at its place from the top
// left corner of the screen, and the save dialog's, each with kWindowFramePixels more for its
// frame. Never above 15: on a screen too small for the layout at the default font, that one.
double TwipsPerPixelToFit(double twips, QSize available, int menuBarHeight);

// A font size the layout itself gives, in points at 15 twips a pixel, grown with the layout.
double LayoutPoints(double points);

// Pixels for a length in twips, rounded to nearest.
int PixelsFromTwips(double twips);

// The rectangle in pixels for a left, top, width and height in twips, each rounded on its own.
QRect PixelRectFromTwips(int left, int top, int width, int height);
QRect PixelRectFromTwips(const layout::TwipsRect& twips);

// The main window's client area as it is created, in twips and in the units the progress fill's
// width is given in: the client area is 89.06194 units wide. A unit keeps its size in twips when
// the window is resized.
inline constexpr int kClientWidthTwips = layout::kClientWidth;
inline constexpr int kClientHeightTwips = layout::kClientHeight;
inline constexpr double kClientWidthUnits = 89.06194;
inline constexpr double kClientHeightUnits = 61.68717;
inline constexpr double kTwipsPerUnitX = kClientWidthTwips / kClientWidthUnits;
inline constexpr double kTwipsPerUnitY = kClientHeightTwips / kClientHeightUnits;

// Width in units of the progress fill once `patchesDone` of the 64 patches are read or written:
// 44.632 units for all 64, rounded to the nearest float.
double ProgressUnits(int patchesDone);

// Pixels for a progress fill `units` wide; a negative width is 0. Not clipped to the frame.
int PixelsFromUnits(double units);

}  // namespace bw
