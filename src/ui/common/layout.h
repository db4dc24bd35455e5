#pragma once

// Where every control of the main window and of the two file dialogs sits, in twips (1/1440
// inch; 15 to a pixel at the default font), and what the main window's controls are drawn with.
// screen_units.h turns twips into pixels; nothing else in the interface spells out a place.

namespace bw::layout {

struct TwipsRect {
    int left;
    int top;
    int width;
    int height;
};

struct Rgb {
    int red;
    int green;
    int blue;
};

// The main window (Form1). Its client area under the menu bar is a fixed canvas: resizing the
// window moves no control, and the window is never smaller than the canvas.
inline constexpr int kClientWidth = 8280;
inline constexpr int kClientHeight = 5265;

// Banks 1 to 4 in the upper row and 5 to 8 in the lower, each its caption Label1(b) over its
// list List1(b).
inline constexpr int kBankColumns = 4;
inline constexpr int kBankLeft = 120;
inline constexpr int kBankPitch = 2040;
inline constexpr int kUpperCaptionTop = 240;
inline constexpr int kLowerCaptionTop = 2640;
inline constexpr int kCaptionWidth = 1335;
inline constexpr int kCaptionHeight = 255;
inline constexpr int kListTopBelowCaption = 240;
inline constexpr int kListWidth = 1935;
inline constexpr int kListHeight = 1860;

constexpr TwipsRect BankCaptionPlace(int bank) {
    return {kBankLeft + kBankPitch * (bank % kBankColumns),
            bank < kBankColumns ? kUpperCaptionTop : kLowerCaptionTop, kCaptionWidth,
            kCaptionHeight};
}

constexpr TwipsRect BankListPlace(int bank) {
    const TwipsRect caption = BankCaptionPlace(bank);
    return {caption.left, caption.top + kListTopBelowCaption, kListWidth, kListHeight};
}

// The status line Label2 and, over its right part, the progress bar: the frame Shape1 and the
// fill Shape2, whose width the commands set as they go.
inline constexpr TwipsRect kStatusLine{120, 4920, 8055, 255};
inline constexpr int kStatusIndent = 45;  // the text starts 3 pixels in from the band's edge
inline constexpr TwipsRect kProgressFrame{4200, 4920, 3975, 255};
inline constexpr TwipsRect kProgressFill{4200, 4920, 255, 255};

// What the main window's controls are drawn with; font sizes in points at 15 twips a pixel.
inline constexpr double kListPoints = 9;
// A D-50 name has 18 characters; at 9 points a fixed-pitch face is a few pixels too wide for the
// list, so its letters are set slightly closer rather than cutting off the name's end.
inline constexpr int kListLetterSpacingPercent = 90;
inline constexpr Rgb kListBackground{64, 64, 0};
inline constexpr Rgb kListText{255, 255, 192};
inline constexpr double kStatusPoints = 9.75;
inline constexpr Rgb kProgressFillColour{192, 255, 192};

// The load dialog (frmLoadFile): of fixed size, and placed from the screen's top left corner.
inline constexpr TwipsRect kLoadDialog{45, 330, 4455, 3060};
inline constexpr TwipsRect kLoadDriveList{120, 120, 2055, 315};    // Drive1
inline constexpr TwipsRect kLoadFileList{2280, 120, 2055, 2820};   // File1
inline constexpr TwipsRect kLoadFolderList{120, 600, 2055, 2340};  // Dir1

// The save dialog (frmSaveFile): sizable, though nothing inside moves or grows; the desktop
// places it.
inline constexpr int kSaveDialogWidth = 4680;
inline constexpr int kSaveDialogHeight = 3690;
inline constexpr TwipsRect kSaveNameBox{2280, 120, 2295, 285};     // Text1
inline constexpr TwipsRect kSaveFileList{2280, 480, 2295, 2625};   // File1
inline constexpr TwipsRect kSaveDriveList{120, 120, 2055, 315};    // Drive1
inline constexpr TwipsRect kSaveFolderList{120, 480, 2055, 2565};  // Dir1
inline constexpr TwipsRect kSaveButton{1680, 3240, 1335, 375};     // Command1

}  // namespace bw::layout
