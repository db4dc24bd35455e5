// The yardstick the start-up goal is set against: a window built the ordinary way with the
// program's widgets and nothing behind them. The same menus and items, the eight captions over
// eight lists of eight entries in the list font and colours, the bold status line and the
// hidden progress bar, at the places of the layout table at 15 twips a pixel; no commands, no
// icon, no scale worked out from the desktop font. Ended once its first frame is painted.
#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "first_paint.h"
#include "ui/common/layout.h"
#include "ui/common/user_texts.h"

namespace {

namespace layout = bw::layout;
namespace texts = bw::texts;

QRect Pixels(const layout::TwipsRect& r) {
    return {r.left / 15, r.top / 15, r.width / 15, r.height / 15};
}

QColor Colour(layout::Rgb rgb) {
    return {rgb.red, rgb.green, rgb.blue};
}

void AddMenus(QMenuBar* bar) {
    QMenu* file = bar->addMenu(texts::kFileMenu);
    file->addAction(texts::kLoadPatchItem);
    file->addAction(texts::kSavePatchItem);
    file->addSeparator();
    file->addAction(texts::kLoadSetItem);
    file->addAction(texts::kSaveSetItem);
    file->addSeparator();
    file->addAction(texts::kPrintItem);
    file->addSeparator();
    file->addAction(texts::kExitItem);
    QMenu* edit = bar->addMenu(texts::kEditMenu);
    edit->addAction(texts::kCopyPatchItem);
    edit->addAction(texts::kPastePatchItem);
    edit->addSeparator();
    edit->addAction(texts::kCopyBankItem);
    edit->addAction(texts::kPasteBankItem);
    bar->addMenu(texts::kOptionsMenu);
    bar->addMenu(texts::kHelpMenu)->addAction(texts::kAboutItem);
}

void AddControls(QWidget* canvas) {
    QFont listFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    listFont.setFamilies({QStringLiteral("DejaVu Sans Mono"), listFont.family()});
    listFont.setStyleHint(QFont::Monospace);
    listFont.setFixedPitch(true);
    listFont.setPointSizeF(layout::kListPoints);
    listFont.setLetterSpacing(QFont::PercentageSpacing, layout::kListLetterSpacingPercent);
    listFont.setStyleStrategy(QFont::NoFontMerging);
    QPalette listPalette = canvas->palette();
    listPalette.setColor(QPalette::Base, Colour(layout::kListBackground));
    listPalette.setColor(QPalette::Text, Colour(layout::kListText));

    for (int b = 0; b < 8; ++b) {
        auto* caption = new QLabel(texts::kBankCaption.arg(b + 1), canvas);
        caption->setGeometry(Pixels(layout::BankCaptionPlace(b)));
        auto* list = new QListWidget(canvas);
        list->setGeometry(Pixels(layout::BankListPlace(b)));
        list->setFont(listFont);
        list->setPalette(listPalette);
        for (int s = 0; s < 8; ++s) {
            list->addItem(QStringLiteral("%1-%2 empty").arg(b + 1).arg(s + 1));
        }
    }

    auto* status = new QLabel(texts::kReadyStatus, canvas);
    status->setGeometry(Pixels(layout::kStatusLine));
    QFont statusFont = QApplication::font();
    statusFont.setPointSizeF(layout::kStatusPoints);
    statusFont.setBold(true);
    status->setFont(statusFont);
    status->setAutoFillBackground(true);
    status->setBackgroundRole(QPalette::Mid);

    auto* frame = new QFrame(canvas);
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(Pixels(layout::kProgressFrame));
    frame->hide();
    auto* fill = new QFrame(canvas);
    fill->setGeometry(Pixels(layout::kProgressFill));
    fill->hide();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(texts::kStartTitle);
    auto* canvas = new QWidget;
    canvas->setFixedSize(layout::kClientWidth / 15, layout::kClientHeight / 15);
    window.setCentralWidget(canvas);
    AddControls(canvas);
    AddMenus(window.menuBar());
    window.show();
    new QuitAfterFirstPaint(window);
    return app.exec();
}
