#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <array>
#include <memory>
#include <string>

#include "core/bank_view.h"
#include "core/patch_library.h"
#include "ui/main_window/file_commands.h"

namespace bw {

class BankList;
class ProgressFill;
class ProgressFrame;
class StatusLine;

// The main window (objectName Form1): the bank view over the patch library it owns, the status
// line, the progress bar, the menu bar that starts every command and the File commands (see
// FileCommands). Controls sit at the fixed places of layout.h in a client area of 8280 x 5265
// twips (552 x 351 pixels at 15 twips a pixel); resizing moves none of them, and the window cannot
// be made smaller than the client area. Nothing here can fail; the commands report their failures
// through showMessage().
class MainWindow : public QMainWindow, public BankView {
    Q_OBJECT
  public:
    explicit MainWindow(const CommandServices& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    PatchLibrary& library() { return library_; }
    const PatchLibrary& library() const { return library_; }
    FileCommands& fileCommands() { return *commands_; }
    const FileCommands& fileCommands() const { return *commands_; }

    // BankView over List1(0..7) and Label2. A zero character ends an entry's text, so a Name
    // never written shows as an empty entry.
    void appendEntry(int bank, const std::string& text) override;
    void setEntry(int bank, int slot, const std::string& text) override;
    std::string entryText(int bank, int slot) const override;
    int selectedEntry(int bank) const override;
    void setSelectedEntry(int bank, int slot) override;
    void setStatus(const std::string& text) override;

    // Reporting means of the commands.
    void setStatusText(const QString& text);
    QString statusText() const;
    // Hourglass over the main window while on; the default pointer when off.
    void setBusy(bool on);
    // Fill 1 unit wide, then frame and fill visible.
    void showProgress();
    // Fill width in the progress bar's units (see ProgressUnits), not clipped to the frame; a
    // negative width is 0.
    void setProgressWidth(double units);
    // The fill for `patchesDone` of the 64 patches; assistive technology hears the count.
    void setProgress(int patchesDone);
    // Hides the bar, and ends the painting that paintProgressNow() started.
    void hideProgress();
    // Paints the status line and the progress bar at once, and from then on again as they change
    // once about 100 ms have passed since they were last painted: a command on slow media shows
    // its progress without yielding. Nothing else is painted on purpose, and no event is handled.
    void paintProgressNow();
    // The title is shown literally: neither "[*]" nor "&" is special.
    void setTitle(const QString& title);
    QString title() const { return title_; }
    // Draws the whole window now, before anything else happens.
    void repaintNow();
    // A modal message over this window, which the user closes; without a title it bears the
    // application's.
    void showMessage(const QString& text);
    void showMessage(const QString& text, const QString& title);

  private:
    void buildControls();
    void buildMenus();
    void paintProgressIfDue();
    void about();
    void exitProgram();

    PatchLibrary library_;
    MessageSink& messages_;
    std::unique_ptr<FileCommands> commands_;
    // List `bank`, 0..7.
    BankList* bankList(int bank) const { return lists_[static_cast<std::size_t>(bank)]; }
    std::array<BankList*, kBanks> lists_{};
    StatusLine* status_ = nullptr;
    ProgressFrame* frame_ = nullptr;
    ProgressFill* fill_ = nullptr;
    // Since the status line and the progress bar were last painted on their own; invalid when
    // they are left to the event loop.
    QElapsedTimer progressPainted_;
    QString title_;
};

}  // namespace bw
