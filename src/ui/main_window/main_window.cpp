#include "ui/main_window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRect>
#include <algorithm>
#include <utility>

#include "bankwright_version.h"
#include "ui/common/accessible_text.h"
#include "ui/common/layout.h"
#include "ui/common/screen_units.h"
#include "ui/common/user_texts.h"
#include "ui/main_window/bank_list.h"
#include "ui/main_window/menu_bar_style.h"
#include "ui/main_window/message_box.h"
#include "ui/main_window/progress_bar.h"
#include "ui/main_window/status_line.h"

namespace bw {

namespace {

QColor colour(layout::Rgb rgb) {
    return {rgb.red, rgb.green, rgb.blue};
}

// The client area: a fixed-size canvas under the menu bar. It has no layout, so a resize of the
// window changes its size only, never the place of a control.
class Canvas : public QWidget {
  public:
    // Sized once, at the twips factor in force when the window is made.
    explicit Canvas(QWidget* parent)
        : QWidget(parent),
          size_(PixelsFromTwips(kClientWidthTwips), PixelsFromTwips(kClientHeightTwips)) {}
    QSize sizeHint() const override { return size_; }
    // The window is never smaller than the client area, so no control is ever cut off.
    QSize minimumSizeHint() const override { return size_; }

  private:
    QSize size_;
};

// Captions carry no access key: a '&' is shown as itself.
QString caption(const QString& text) {
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Entry texts are Latin-1 bytes; a zero character ends the text.
QString entryString(const std::string& text) {
    const auto end = std::find(text.begin(), text.end(), '\0');
    return QString::fromLatin1(text.data(), end - text.begin());
}

// An entry of a bank list. A name is shown filled with spaces to its full width; a screen reader
// hears it without them.
class BankEntry : public QListWidgetItem {
  public:
    using QListWidgetItem::QListWidgetItem;
    QVariant data(int role) const override {
        if (role != Qt::AccessibleTextRole) return QListWidgetItem::data(role);
        return WithoutFill(text());
    }
};

QString indexed(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

}  // namespace

MainWindow::MainWindow(const CommandServices& services, QWidget* parent)
    : QMainWindow(parent),
      messages_(services.messages),
      commands_(std::make_unique<FileCommands>(*this, services)) {
    setObjectName(QStringLiteral("Form1"));
    setTitle(texts::kStartTitle);
    buildControls();
    buildMenus();
    resize(sizeHint());
    library_.reset(*this);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls() {
    auto* canvas = new Canvas(this);
    canvas->setObjectName(QStringLiteral("client"));
    setCentralWidget(canvas);

    // A fixed-pitch face whose lines fit the 15-pixel rows the lists are sized for, else the
    // desktop's own fixed-pitch face.
    QFont listFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    listFont.setFamilies({QStringLiteral("DejaVu Sans Mono"), listFont.family()});
    listFont.setStyleHint(QFont::Monospace);
    listFont.setFixedPitch(true);
    listFont.setPointSizeF(LayoutPoints(layout::kListPoints));
    listFont.setWeight(QFont::Normal);
    listFont.setLetterSpacing(QFont::PercentageSpacing, layout::kListLetterSpacingPercent);
    // A character the face lacks is drawn as the face draws a missing glyph, never borrowed from
    // another face: entries hold only the D-50's character set and placeholder names.
    listFont.setStyleStrategy(QFont::NoFontMerging);
    QPalette listPalette = palette();
    listPalette.setColor(QPalette::Base, colour(layout::kListBackground));
    listPalette.setColor(QPalette::Text, colour(layout::kListText));

    for (int b = 0; b < kBanks; ++b) {
        const QString bankName = texts::kBankCaption.arg(b + 1);

        auto* caption = new QLabel(bankName, canvas);
        caption->setObjectName(indexed("Label1", b));
        caption->setTextFormat(Qt::PlainText);
        caption->setGeometry(PixelRectFromTwips(layout::BankCaptionPlace(b)));

        auto* list = new BankList(canvas);
        list->setObjectName(indexed("List1", b));
        list->setAccessibleName(bankName);
        list->setGeometry(PixelRectFromTwips(layout::BankListPlace(b)));
        list->setFont(listFont);
        list->setPalette(listPalette);
        connect(list, &BankList::userChoice, this,
                [this, b] { library_.selectFromList(*this, b); });
        lists_[static_cast<std::size_t>(b)] = list;
    }
    for (int b = 1; b < kBanks; ++b) setTabOrder(bankList(b - 1), bankList(b));

    // Created in this order so that the frame lies over the status line and the fill over both.
    status_ = new StatusLine(texts::kReadyStatus, canvas);
    status_->setObjectName(QStringLiteral("Label2"));
    // No fixed accessible name: the name is the text, so each change of it is heard.
    status_->setAccessibleDescription(texts::kStatusLineDescription);
    status_->setIndent(PixelsFromTwips(layout::kStatusIndent));
    status_->setGeometry(PixelRectFromTwips(layout::kStatusLine));
    QFont statusFont = QApplication::font();
    statusFont.setPointSizeF(LayoutPoints(layout::kStatusPoints));
    statusFont.setBold(true);
    status_->setFont(statusFont);
    // The desktop's border shade behind window text, following the palette as it changes.
    status_->setAutoFillBackground(true);
    status_->setBackgroundRole(QPalette::Mid);
    status_->setForegroundRole(QPalette::WindowText);

    InstallProgressAccessibility();
    frame_ = new ProgressFrame(canvas);
    frame_->setObjectName(QStringLiteral("Shape1"));
    frame_->setAccessibleName(texts::kProgressBarName);
    frame_->setGeometry(PixelRectFromTwips(layout::kProgressFrame));
    frame_->hide();

    fill_ = new ProgressFill(colour(layout::kProgressFillColour), canvas);
    fill_->setObjectName(QStringLiteral("Shape2"));
    fill_->setGeometry(PixelRectFromTwips(layout::kProgressFill));
    fill_->hide();

    bankList(0)->setFocus();
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    bar->setStyle(new MenuBarStyle(bar));

    auto addMenu = [&](const char* name, const QString& text) {
        QMenu* menu = bar->addMenu(caption(text));
        menu->setObjectName(QLatin1String(name));
        menu->menuAction()->setObjectName(QLatin1String(name));
        return menu;
    };
    auto addItem = [this](QMenu* menu, const char* name, const QString& text, auto command) {
        QAction* action = menu->addAction(caption(text));
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, command);
        return action;
    };
    auto addSeparator = [](QMenu* menu, const char* name) {
        menu->addSeparator()->setObjectName(QLatin1String(name));
    };

    QMenu* file = addMenu("mnuFile", texts::kFileMenu);
    FileCommands* commands = commands_.get();
    addItem(file, "mnuFileLoadPatch", texts::kLoadPatchItem, [commands] { commands->loadPatch(); });
    addItem(file, "mnuFileSavePatch", texts::kSavePatchItem, [commands] { commands->savePatch(); });
    addSeparator(file, "mnuFileSep1");
    addItem(file, "mnuFileLoadSet", texts::kLoadSetItem, [commands] { commands->loadPatchSet(); });
    addItem(file, "mnuFileSaveSet", texts::kSaveSetItem, [commands] { commands->savePatchSet(); });
    addSeparator(file, "mnuFileSep2");
    addItem(file, "mnuFilePrint", texts::kPrintItem, [commands] { commands->printSetNames(); });
    addSeparator(file, "mnuFileSep3");
    addItem(file, "mnuFileExit", texts::kExitItem, &MainWindow::exitProgram);

    QMenu* edit = addMenu("mnuEdit", texts::kEditMenu);
    QAction* copyPatch =
        addItem(edit, "mnuEditCopyPatch", texts::kCopyPatchItem, [this] { library_.copyPatch(); });
    QAction* pastePatch = addItem(edit, "mnuEditPastePatch", texts::kPastePatchItem,
                                  [this] { library_.pastePatch(*this); });
    addSeparator(edit, "mnuEditSeparator");
    QAction* copyBank =
        addItem(edit, "mnuEditCopyBank", texts::kCopyBankItem, [this] { library_.copyBank(); });
    QAction* pasteBank = addItem(edit, "mnuEditPasteBank", texts::kPasteBankItem,
                                 [this] { library_.pasteBank(*this); });
    // A paste before the first copy would write zeros over the user's patches: each paste waits
    // for its copy, and stays available from then on, since the clipboards outlive every load.
    for (auto [copy, paste] : {std::pair{copyPatch, pastePatch}, std::pair{copyBank, pasteBank}}) {
        paste->setEnabled(false);
        connect(copy, &QAction::triggered, paste, [paste = paste] { paste->setEnabled(true); });
    }

    addMenu("mnuOptions", texts::kOptionsMenu);

    QMenu* help = addMenu("mnuHelp", texts::kHelpMenu);
    addItem(help, "mnuHelpAbout", texts::kAboutItem, &MainWindow::about);
}

void MainWindow::appendEntry(int bank, const std::string& text) {
    bankList(bank)->addItem(new BankEntry(entryString(text)));
}

void MainWindow::setEntry(int bank, int slot, const std::string& text) {
    bankList(bank)->item(slot)->setText(entryString(text));
}

std::string MainWindow::entryText(int bank, int slot) const {
    return bankList(bank)->item(slot)->text().toLatin1().toStdString();
}

int MainWindow::selectedEntry(int bank) const {
    const QList<QListWidgetItem*> selected = bankList(bank)->selectedItems();
    return selected.isEmpty() ? -1 : bankList(bank)->row(selected.first());
}

void MainWindow::setSelectedEntry(int bank, int slot) {
    BankList* list = bankList(bank);
    if (slot < 0) {
        list->clearSelection();
        list->selectionModel()->clearCurrentIndex();
    } else {
        list->setCurrentRow(slot, QItemSelectionModel::ClearAndSelect);
    }
}

void MainWindow::setStatus(const std::string& text) {
    setStatusText(entryString(text));
}

void MainWindow::setStatusText(const QString& text) {
    status_->setStatus(text);
    paintProgressIfDue();
}

QString MainWindow::statusText() const {
    return status_->text();
}

void MainWindow::setBusy(bool on) {
    if (on) {
        setCursor(Qt::WaitCursor);
    } else {
        unsetCursor();
    }
}

void MainWindow::showProgress() {
    setProgressWidth(1.0);
    frame_->setPatchesDone(0);
    frame_->show();
    fill_->show();
}

void MainWindow::setProgressWidth(double units) {
    const int width = PixelsFromUnits(units);
    if (width == fill_->width()) return;
    fill_->resize(width, fill_->height());
    paintProgressIfDue();
}

void MainWindow::setProgress(int patchesDone) {
    frame_->setPatchesDone(patchesDone);
    setProgressWidth(ProgressUnits(patchesDone));
}

void MainWindow::hideProgress() {
    progressPainted_.invalidate();
    fill_->hide();
    frame_->hide();
}

void MainWindow::paintProgressNow() {
    // The band of the status line and the bar, the fill included where it runs past the frame.
    centralWidget()->repaint(status_->geometry() | frame_->geometry() | fill_->geometry());
    progressPainted_.start();
}

void MainWindow::paintProgressIfDue() {
    constexpr qint64 kProgressPaintInterval = 100;  // ms
    if (progressPainted_.isValid() && progressPainted_.elapsed() >= kProgressPaintInterval)
        paintProgressNow();
}

void MainWindow::setTitle(const QString& title) {
    title_ = title;
    // "[*]" would otherwise stand for the modified mark and vanish.
    setWindowTitle(QString(title).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

void MainWindow::repaintNow() {
    repaint();
}

void MainWindow::showMessage(const QString& text) {
    showMessage(text, texts::kApplicationTitle);
}

void MainWindow::showMessage(const QString& text, const QString& title) {
    messages_.show(this, text, title);
}

void MainWindow::about() {
    showMessage(
        texts::kAboutText + QStringLiteral("\n\n") +
            texts::kAboutVersion.arg(QString::fromUtf8(
                kBankwrightVersion.data(), static_cast<qsizetype>(kBankwrightVersion.size()))),
        texts::kAboutTitle);
}

void MainWindow::exitProgram() {
    QCoreApplication::exit(0);
}

}  // namespace bw
