/*
 * Plays the user of a modal file dialog from inside the dialog's own event loop. AnswerNextDialog
 * stores a closure in the one static runner; run() posts it on a zero timer and enters exec(), so
 * Give works on a dialog that is already running. Give opens folders, fills in Seen, then clicks,
 * types or presses keys through events sent to the widgets, and closes a dialog still visible at
 * the end. Runner and volume source last as long as the process, so a test that sets them must
 * reset them with StopAnswering and an empty UseVolumes.
 */
#include "support/ui/dialog_driver.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "ui/dialogs/dialog_runner.h"
#include "ui/dialogs/dir_list.h"
#include "ui/dialogs/drive_list.h"
#include "ui/dialogs/file_list.h"
#include "ui/dialogs/load_file_dialog.h"

namespace bw::testing {

DriveList* DriveListOf(const QDialog* dialog) {
    return dialog->findChild<DriveList*>(QStringLiteral("Drive1"));
}
DirList* DirListOf(const QDialog* dialog) {
    return dialog->findChild<DirList*>(QStringLiteral("Dir1"));
}
FileList* FileListOf(const QDialog* dialog) {
    return dialog->findChild<FileList*>(QStringLiteral("File1"));
}
QLineEdit* NameBoxOf(const QDialog* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("Text1"));
}
QPushButton* SaveButtonOf(const QDialog* dialog) {
    return dialog->findChild<QPushButton*>(QStringLiteral("Command1"));
}

QStringList FileNamesShown(const QDialog* dialog) {
    QStringList names;
    const FileList* files = FileListOf(dialog);
    // A dialog without a file list gives an empty result, since `files` is tested before each
    // count().
    for (int i = 0; files && i < files->count(); ++i) names << files->nameAt(i);
    return names;
}

namespace {

// The file list of `dialog` scrolled to `name`, and the centre of its entry in `at`; null when
// there is no list or the name is not listed.
FileList* ScrollToFile(const QDialog* dialog, const QString& name, QPoint* at) {
    FileList* files = FileListOf(dialog);
    const int row = files ? files->rowOf(name) : -1;
    if (row < 0) return nullptr;
    const QModelIndex entry = files->model()->index(row, 0);
    // Scrolling comes before visualRect, which is in viewport coordinates: for a row out of view
    // the centre would lie outside the viewport and the click would miss.
    files->scrollTo(entry);
    *at = files->visualRect(entry).center();
    return files;
}

}  // namespace

bool ClickFile(const QDialog* dialog, const QString& name) {
    QPoint at;
    FileList* files = ScrollToFile(dialog, name, &at);
    if (!files) return false;
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, at);
    return true;
}

bool ClickFileAt(const QDialog* dialog, const QString& name, unsigned long time) {
    QPoint at;
    FileList* files = ScrollToFile(dialog, name, &at);
    if (!files) return false;
    SendMouse(files->viewport(), QEvent::MouseButtonPress, at, time);
    SendMouse(files->viewport(), QEvent::MouseButtonRelease, at, time);
    return true;
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, unsigned long time) {
    // The held buttons are those down after the event, so a release of the left button reports
    // none, while a press or double click reports it.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, pos, target->mapToGlobal(pos), Qt::LeftButton, held, Qt::NoModifier);
    event.setTimestamp(time);
    // Marks the event as coming from the window system. It then goes straight to notify(), because
    // sendEvent() would clear the mark.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(target, &event);
}

bool OpenFolder(const QDialog* dialog, const QString& name) {
    DirList* dirs = DirListOf(dialog);
    if (!dirs) return false;
    // The recursive match also finds nested folders; when several share the name, the first found
    // is opened.
    const QList<QTreeWidgetItem*> found =
        dirs->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) return false;
    dirs->scrollToItem(found.first());
    // QTest's double click alone is a single event; a window system sends four.
    const QPoint at = dirs->visualItemRect(found.first()).center();
    QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(dirs->viewport(), Qt::LeftButton, {}, at);
    return true;
}

bool TypeName(const QDialog* dialog, const QString& text) {
    QLineEdit* box = NameBoxOf(dialog);
    if (!box) return false;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    if (!text.isEmpty()) QTest::keyClicks(box, text);
    // Comparing the result catches a box that refused, cut or altered the typed keys.
    return box->text() == text;
}

bool PressSave(const QDialog* dialog) {
    QPushButton* save = SaveButtonOf(dialog);
    if (!save) return false;
    QTest::mouseClick(save, Qt::LeftButton);
    return true;
}

namespace {

void Give(const Answer& answer, QDialog* dialog, Seen& seen, const QWidget* owner) {
    // The guard turns null if the dialog is deleted while a callback or a click is being handled;
    // the raw pointer would then dangle.
    QPointer<QDialog> guard(dialog);
    ++seen.shown;
    seen.caption = dialog->windowTitle();
    seen.loadDialog = qobject_cast<LoadFileDialog*>(dialog) != nullptr;
    seen.modalOverOwner = dialog->isModal() && dialog->parentWidget() == owner &&
                          QApplication::activeModalWidget() == dialog;
    // Keeps the first problem, so a folder that could not be opened is reported rather than the
    // missing file it leads to.
    auto problem = [&seen](const QString& what) {
        if (seen.problem.isEmpty()) seen.problem = what;
    };
    for (const QString& folder : answer.folders) {
        if (!OpenFolder(dialog, folder)) problem(QStringLiteral("no folder ") + folder);
    }
    // Recorded ahead of `before`, so changes that callback makes to the list do not show here.
    seen.files = FileNamesShown(dialog);
    if (answer.before) answer.before(dialog);
    // When `before` deleted the dialog, nothing is left to answer, and `after` does not run
    // either.
    if (!guard) return;
    // Looked up before any click, since a click may end the dialog.
    const bool save = SaveButtonOf(dialog) != nullptr;
    auto type = [&] {
        if (answer.name && !TypeName(dialog, *answer.name))
            problem(QStringLiteral("could not type ") + *answer.name);
    };
    auto click = [&] {
        if (!answer.file.isEmpty() && !ClickFile(dialog, answer.file))
            problem(QStringLiteral("no file ") + answer.file + QStringLiteral(" in the list"));
    };
    switch (answer.kind) {
        case Answer::Kind::PickFile:
            click();
            if (save) PressSave(dialog);
            break;
        case Answer::Kind::Save:
            if (!save) {
                problem(QStringLiteral("no Save button"));
                break;
            }
            // The click comes first: TypeName clears the box, so a typed name replaces whatever
            // the click put there.
            click();
            type();
            PressSave(dialog);
            break;
        case Answer::Kind::Close:
            type();
            dialog->close();
            break;
        case Answer::Kind::Escape:
            // Escape goes to the focused control, as a real key press would, or to the dialog when
            // none has focus.
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
            break;
        case Answer::Kind::Custom:
            break;
    }
    if (answer.after) answer.after();
    // Closing lets exec() return, so the command under test goes on. A Custom answer may leave the
    // dialog open without that counting as a problem.
    if (guard && guard->isVisible()) {
        if (answer.kind != Answer::Kind::Custom) problem(QStringLiteral("the dialog stayed open"));
        guard->close();
    }
}

class AnsweringRunner : public DialogRunner {
  public:
    bool run(QDialog& dialog) override {
        if (answer_) {
            // Posted before exec(), which blocks until the dialog ends. The dialog as context
            // drops the call if it is destroyed first, and the copied function stays valid if
            // answer_ is replaced or cleared meanwhile.
            QTimer::singleShot(0, &dialog, [d = &dialog, answer = answer_] { answer(d); });
        }
        return dialog.exec() == QDialog::Accepted;
    }
    std::function<void(QDialog* dialog)> answer_;
};

AnsweringRunner& Runner() {
    // One instance serves both AnsweringDialogs(), which hands it to the program, and
    // AnswerNextDialog, which sets its answer.
    static AnsweringRunner runner;
    return runner;
}

class SettableVolumes : public VolumeSource {
  public:
    // The test's function is called anew on each request, so its result may change between two
    // calls.
    QList<Volume> volumes() const override { return volumes_ ? volumes_() : mountTable_.volumes(); }
    std::function<QList<Volume>()> volumes_;

  private:
    MountTableVolumes mountTable_;
};

SettableVolumes& Volumes() {
    static SettableVolumes volumes;
    return volumes;
}

}  // namespace

DialogRunner& AnsweringDialogs() {
    return Runner();
}

void AnswerNextDialog(const Answer& answer, Seen& seen, const QWidget* owner) {
    // The answer is copied, but `seen` and `owner` are only referred to. The closure stays set
    // after use: a second dialog gets the same answer and raises seen.shown to 2.
    Runner().answer_ = [answer, &seen, owner](QDialog* dialog) {
        Give(answer, dialog, seen, owner);
    };
}

void StopAnswering() {
    Runner().answer_ = nullptr;
}

const VolumeSource& TestVolumes() {
    return Volumes();
}

void UseVolumes(std::function<QList<Volume>()> volumes) {
    Volumes().volumes_ = std::move(volumes);
}

}  // namespace bw::testing
