#pragma once

// Plays the user of a file chooser dialog: its widgets found by objectName, files clicked,
// folders opened, a name typed, Save pressed, and one way to answer the next dialog a command
// shows. Also the dialog runner and the volume source the tests give the program.

#include <QEvent>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

#include "support/ui/answer.h"
#include "ui/dialogs/file_system.h"

class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;

namespace bw {
class DialogRunner;
class DirList;
class DriveList;
class FileList;
}  // namespace bw

namespace bw::testing {

// A dialog's controls by objectName; nullptr when it has none of that name.
DriveList* DriveListOf(const QDialog* dialog);     // Drive1
DirList* DirListOf(const QDialog* dialog);         // Dir1
FileList* FileListOf(const QDialog* dialog);       // File1
QLineEdit* NameBoxOf(const QDialog* dialog);       // Text1
QPushButton* SaveButtonOf(const QDialog* dialog);  // Command1

// The names a list shows, top to bottom.
QStringList FileNamesShown(const QDialog* dialog);

// Clicks the file `name` in File1; false when the list does not show it.
bool ClickFile(const QDialog* dialog, const QString& name);
// The same with press and release stamped `time` (QInputEvent::timestamp()), as a window system
// stamps them; QTest stamps its own clicks from a clock of its own.
bool ClickFileAt(const QDialog* dialog, const QString& name, unsigned long time);
// One mouse event of the left button at `pos` in `target`, stamped `time`: a press, a release, or
// the double click a window system sends after the second press of one.
void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, unsigned long time);
// Opens the folder `name` in Dir1 with a double click as a window system sends it (press,
// release, double click, release); false when the list does not show it.
bool OpenFolder(const QDialog* dialog, const QString& name);
// Replaces the text of Text1 by typing, as a user does; false when the dialog has no name box or
// it then holds something else.
bool TypeName(const QDialog* dialog, const QString& text);
// Presses Command1 ("Save"); false when the dialog has no such button.
bool PressSave(const QDialog* dialog);

// What was seen of the dialogs while the answer was given.
struct Seen {
    int shown = 0;  // dialogs shown
    QString caption;
    bool loadDialog = false;
    bool modalOverOwner = false;  // modal, active, and a child of the expected owner
    QStringList files;            // File1 as it was shown, after the folders were opened
    QString problem;              // empty when the answer could be given as asked
};

// The dialog runner to give the program in tests: the dialog's own modal loop, in which the
// answer AnswerNextDialog set is given right after the dialog is shown (a zero timer posted before
// the loop starts). Without an answer the loop waits for the user.
DialogRunner& AnsweringDialogs();

// Answers the next file dialog run by AnsweringDialogs() with `answer`, recording into `seen`
// (which must outlive the dialog). A dialog the answer did not end is closed, so a command never
// waits for a user. `owner` is the widget the dialog should be modal over.
void AnswerNextDialog(const Answer& answer, Seen& seen, const QWidget* owner = nullptr);
// Stops answering dialogs.
void StopAnswering();

// The volume source to give the dialogs in tests: the mount table's volumes, or those UseVolumes
// set (empty: the mount table again).
const VolumeSource& TestVolumes();
void UseVolumes(std::function<QList<Volume>()> volumes);

}  // namespace bw::testing
