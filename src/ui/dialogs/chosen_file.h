#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace bw {

class LoadFileDialog;
class SaveFileDialog;

namespace ChosenFile {

// The full path chosen last in either file chooser dialog; empty until the first choice and
// kept when a dialog is closed without one. Only the dialogs write it.
inline QString FileName;

// `dir` and `name` with one "/" between them; a root such as "/" already ends in one. `name`
// is taken as it is, however odd.
QString JoinFileName(const QString& dir, const QString& name);

}  // namespace ChosenFile

inline constexpr char kFilePattern[] = "*.syx;*.d50;*.p50";
inline constexpr char kInitialSaveName[] = "*.syx";

// Sets the caption of the load (save) dialog, creating it first when it does not exist, and
// shows it modally over `owner` (may be null). Returns true when the user chose a file, which
// ChosenFile::FileName then holds. Returns false when the dialog was closed from its frame, close
// button or Esc: FileName is unchanged and the dialog is destroyed, so the next show starts
// afresh at the program's current directory. After a choice the dialog is only hidden and comes
// back as it was.
bool ShowLoadFile(QWidget* owner, const QString& caption);
bool ShowSaveFile(QWidget* owner, const QString& caption);

// The live dialog, or nullptr before its first show and after it was closed from its frame.
LoadFileDialog* CurrentLoadFileDialog();
SaveFileDialog* CurrentSaveFileDialog();

// For tests and benchmarks: when set, ShowLoadFile and ShowSaveFile call it once with the
// dialog, from inside its modal loop right after the dialog is shown (a zero timer posted before
// exec). It should end the dialog through its real widgets, as a user would (click a file in
// File1; type into Text1 and click Command1; or close() the dialog); if it leaves the dialog
// open, the modal loop goes on waiting for the user.
inline std::function<void(QDialog* dialog)> FileDialogHook;

}  // namespace bw
