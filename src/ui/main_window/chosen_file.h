#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "ui/dialogs/load_file_dialog.h"
#include "ui/dialogs/save_file_dialog.h"

class QWidget;

namespace bw {

class DialogRunner;
class VolumeSource;

// The one owner of the file the user chose last: the path, the load and the save dialog that
// choose it (each kept as one instance between shows), and the guard against the rest of a double
// click that made a choice. The File commands ask it for a path and get it as a value.
class ChosenFile : public QObject {
    Q_OBJECT
  public:
    // Dialogs are run by `runner` and list the volumes of `volumes`; both must outlive this.
    ChosenFile(DialogRunner& runner, const VolumeSource& volumes);
    ~ChosenFile() override;

    // Sets the caption of the load (save) dialog, creating it first when it does not exist, and
    // shows it modally over `owner` (may be null). Returns the full path the user chose, which
    // fileName() gives from then on. Returns nothing when the dialog was closed from its frame,
    // close button or Esc: fileName() is unchanged and the dialog is destroyed, so the next show
    // starts afresh at the program's current directory. After a choice the dialog is only
    // hidden and comes back as it was.
    std::optional<QString> chooseToLoad(QWidget* owner, const QString& caption);
    std::optional<QString> chooseToSave(QWidget* owner, const QString& caption);

    // The path chosen last in either dialog; empty until the first choice.
    const QString& fileName() const { return fileName_; }

    // The live dialog, or nullptr before its first show and after it was closed from its frame.
    LoadFileDialog* loadDialog() const { return loadDialog_; }
    SaveFileDialog* saveDialog() const { return saveDialog_; }

  protected:
    // Notes the time of each input event to the dialog being run, and drops the rest of the
    // double click that made a choice when it lands on the window the dialog was shown over.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    template <class Dialog>
    std::optional<QString> choose(QPointer<Dialog>& slot, QWidget* owner, const QString& caption);
    bool dropsRestOfChoice(const QEvent& event);

    DialogRunner& runner_;
    const VolumeSource& volumes_;
    QPointer<LoadFileDialog> loadDialog_;
    QPointer<SaveFileDialog> saveDialog_;
    QString fileName_;
    // The time (QInputEvent::timestamp()) of the input event that made the last choice; 0
    // before the first choice and when that event carried no time.
    unsigned long choiceTime_ = 0;
    // While a dialog is run: it, and the time of the input event to it handled last.
    QPointer<FileChooser> running_;
    unsigned long inputTime_ = 0;
    // The window a choice was made over, where the second click of its double click lands.
    QPointer<QWidget> choiceWindow_;
    bool droppingClick_ = false;  // a press was dropped; its moves and release go too
};

}  // namespace bw
