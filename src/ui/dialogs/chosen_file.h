#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace bw {

class LoadFileDialog;
class SaveFileDialog;

// The file the user chose last, and the one way the commands ask for it: through the load and
// save dialogs, each kept as one instance between shows.
namespace ChosenFile {

// The full path chosen last in either dialog; empty until the first choice and kept when a
// dialog is closed without one.
QString FileName();
// Only the dialogs set it on a choice (and tests, to start from a known name).
void SetFileName(const QString& path);

// The timestamp (QInputEvent::timestamp()) of the input event that made the last choice in
// either dialog; 0 before the first choice and when that event carried no time. The main window
// does not take the second click of a double click that made a choice for a click of its own.
unsigned long ChoiceTime();

// Sets the caption of the load (save) dialog, creating it first when it does not exist, and
// shows it modally over `owner` (may be null). Returns true when the user chose a file, which
// FileName() then gives. Returns false when the dialog was closed from its frame, close button
// or Esc: FileName() is unchanged and the dialog is destroyed, so the next show starts afresh at
// the program's current directory. After a choice the dialog is only hidden and comes back as
// it was.
bool ShowLoadDialog(QWidget* owner, const QString& caption);
bool ShowSaveDialog(QWidget* owner, const QString& caption);

// The live dialog, or nullptr before its first show and after it was closed from its frame.
LoadFileDialog* CurrentLoadDialog();
SaveFileDialog* CurrentSaveDialog();

// For tests and benchmarks: when set, ShowLoadDialog and ShowSaveDialog call it once with the
// dialog, from inside its modal loop right after the dialog is shown (a zero timer posted before
// exec). It should end the dialog through its real widgets, as a user would (click a file in
// File1; type into Text1 and click Command1; or close() the dialog); if it leaves the dialog
// open, the modal loop goes on waiting for the user.
inline std::function<void(QDialog* dialog)> DialogTestHook;

}  // namespace ChosenFile

}  // namespace bw
