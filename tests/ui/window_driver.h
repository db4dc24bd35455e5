#pragma once

// Drives the main window as a user does (list clicks, menu items, the file dialogs answered
// through their widgets) and captures what a command must leave alone, for the fault matrix and
// the random session.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QtTest>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/dialogs/chosen_file.h"
#include "ui/dialogs/file_browser.h"
#include "ui/dialogs/load_file_dialog.h"
#include "ui/dialogs/save_file_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/message_box.h"

namespace bw::testing {

inline const QString kLoadPatchFailed = QStringLiteral("Error loading patch! No patch loaded.");
inline const QString kSavePatchFailed = QStringLiteral("Error saving patch! Patch not saved.");
inline const QString kLoadSetFailed =
    QStringLiteral("Error loading patch set! Patch set not loaded.");
inline const QString kSaveSetFailed =
    QStringLiteral("Error saving patch set! Patch set not saved.");

// The whole content of a file, or nothing when it does not exist or cannot be read.
inline std::optional<QByteArray> ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

template <class Bytes>
QByteArray ToBytes(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

inline QListWidget* List(const MainWindow& form, int bank) {
    return form.findChild<QListWidget*>(QStringLiteral("List1(%1)").arg(bank));
}

inline QAction* Action(const MainWindow& form, const char* name) {
    return form.findChild<QAction*>(QLatin1String(name));
}

inline QPoint EntryCenter(QListWidget* list, int row) {
    return list->visualItemRect(list->item(row)).center();
}

// A mouse click on entry `slot` of List1(bank), with `modifiers` held.
inline void ClickEntry(const MainWindow& form, int bank, int slot,
                       Qt::KeyboardModifiers modifiers = {}) {
    QListWidget* list = List(form, bank);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, EntryCenter(list, slot));
}

// Clicks the file `name` in a dialog's file list; false when the list does not show it.
inline bool ClickFile(FileList* files, const QString& name) {
    const QList<QListWidgetItem*> found = files->findItems(name, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    files->scrollToItem(found.first());
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      files->visualItemRect(found.first()).center());
    return true;
}

// Opens the folder `name` in a dialog's directory list as a user does, by a double click.
inline bool OpenDir(DirList* dirs, const QString& name) {
    const QList<QTreeWidgetItem*> found =
        dirs->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) return false;
    dirs->scrollToItem(found.first());
    const QPoint at = dirs->visualItemRect(found.first()).center();
    QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(dirs->viewport(), Qt::LeftButton, {}, at);
    return true;
}

inline void ReplaceText(QLineEdit* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

// How the user answers a file dialog.
struct Answer {
    enum Kind {
        ChooseFile,  // load: click `name` in the file list; save: click it, then Save
        TypeName,    // save: type `name` into the name box, then Save
        SaveAsIs,    // save: press Save with whatever the name box holds
        Close,       // the close button of the frame
        Escape,
    };
    Answer(Kind k = Close, QString n = {}) : kind(k), name(std::move(n)) {}
    Kind kind;
    QString name;
    QStringList folders;           // opened one after the other before the choice
    std::function<void()> before;  // with the dialog shown, right before the choice
    std::function<void()> after;   // right after the choice, before the command goes on
};

// What a file dialog showed and whether the answer could be given.
struct Answered {
    int shown = 0;
    QString caption;
    QStringList files;  // the file list as it was shown
    QString problem;
};

// Installs FileDialogHook so that the next dialog gets `answer`; a dialog the answer could not
// end is closed, so that the command never waits for a user.
inline void Prepare(const Answer& answer, Answered& out) {
    FileDialogHook = [answer, &out](QDialog* dialog) {
        QPointer<QDialog> guard(dialog);
        ++out.shown;
        out.caption = dialog->windowTitle();
        auto* chooser = qobject_cast<FileChooser*>(dialog);
        auto* save = qobject_cast<SaveFileDialog*>(dialog);
        for (const QString& folder : answer.folders) {
            if (!OpenDir(chooser->Dir1, folder)) out.problem = "no folder " + folder + " to open";
        }
        for (int i = 0; i < chooser->File1->count(); ++i)
            out.files << chooser->File1->item(i)->text();
        if (answer.before) answer.before();
        switch (answer.kind) {
            case Answer::ChooseFile:
                if (!ClickFile(chooser->File1, answer.name))
                    out.problem = "no file " + answer.name + " in the list";
                if (save) QTest::mouseClick(save->Command1, Qt::LeftButton);
                break;
            case Answer::TypeName:
                ReplaceText(save->Text1, answer.name);
                QTest::mouseClick(save->Command1, Qt::LeftButton);
                break;
            case Answer::SaveAsIs:
                QTest::mouseClick(save->Command1, Qt::LeftButton);
                break;
            case Answer::Close:
                dialog->close();
                break;
            case Answer::Escape:
                QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog,
                                Qt::Key_Escape);
                break;
        }
        if (answer.after) answer.after();
        if (guard && guard->isVisible()) {
            if (out.problem.isEmpty()) out.problem = "the dialog stayed open";
            guard->close();
        }
    };
}

// Triggers the menu item `action` of `form`; a file command's dialog gets `answer`.
inline Answered Run(MainWindow& form, const char* action, const Answer& answer = {}) {
    Answered out;
    Prepare(answer, out);
    QAction* item = Action(form, action);
    if (!item) {
        out.problem = QStringLiteral("no menu item ") + action;
    } else {
        item->trigger();
    }
    FileDialogHook = nullptr;
    return out;
}

inline bool SamePatch(const Patch& a, const Patch& b) {
    return a.Name == b.Name && a.Data == b.Data;
}

// Everything a failed command must leave as it was.
struct WindowState {
    std::array<Patch, kSetPatches + 1> patches{};
    Patch clipPatch{};
    std::array<Patch, kSlots + 1> clipBank{};
    int curPatch = 0;
    std::array<QStringList, kBanks> entries;
    std::array<int, kBanks> selected{};
    QString title;
    QString status;
};

inline WindowState Capture(const MainWindow& form) {
    WindowState s;
    const PatchLibrary& lib = form.library();
    s.patches = lib.patches();
    s.clipPatch = lib.clipPatch();
    s.clipBank = lib.clipBank();
    s.curPatch = lib.curPatch();
    for (int b = 0; b < kBanks; ++b) {
        QListWidget* list = List(form, b);
        for (int i = 0; i < list->count(); ++i) s.entries[b] << list->item(i)->text();
        s.selected[b] = form.selectedEntry(b);
    }
    s.title = form.title();
    s.status = form.statusText();
    return s;
}

// Empty when `now` equals `was`, else the first difference found.
inline QString Difference(const WindowState& was, const WindowState& now) {
    for (int p = 0; p <= kSetPatches; ++p) {
        if (!SamePatch(was.patches[p], now.patches[p]))
            return QStringLiteral("patch %1 changed").arg(p);
    }
    if (!SamePatch(was.clipPatch, now.clipPatch)) return "ClipPatch changed";
    for (int k = 0; k <= kSlots; ++k) {
        if (!SamePatch(was.clipBank[k], now.clipBank[k])) return "ClipBank changed";
    }
    if (was.curPatch != now.curPatch) return "CurPatch changed";
    for (int b = 0; b < kBanks; ++b) {
        if (was.entries[b] != now.entries[b])
            return QStringLiteral("entries of List1(%1) changed").arg(b);
        if (was.selected[b] != now.selected[b])
            return QStringLiteral("selection of List1(%1) changed").arg(b);
    }
    if (was.title != now.title)
        return QStringLiteral("title \"%1\", was \"%2\"").arg(now.title, was.title);
    if (was.status != now.status)
        return QStringLiteral("status \"%1\", was \"%2\"").arg(now.status, was.status);
    return {};
}

// Empty when the window is at rest: default pointer, progress bar hidden, no modal window left.
inline QString RestProblem(const MainWindow& form) {
    if (form.cursor().shape() != Qt::ArrowCursor) return "the pointer is not the default";
    if (QApplication::overrideCursor()) return "an override pointer is left";
    for (const char* shape : {"Shape1", "Shape2"}) {
        const QWidget* w = form.findChild<QWidget*>(QLatin1String(shape));
        if (!w || !w->isHidden()) return QLatin1String(shape) + QStringLiteral(" is shown");
    }
    if (QApplication::activeModalWidget()) return "a modal window is still open";
    for (const QDialog* d : {static_cast<QDialog*>(CurrentLoadFileDialog()),
                             static_cast<QDialog*>(CurrentSaveFileDialog())}) {
        if (d && d->isVisible()) return "a file dialog is still shown";
    }
    return {};
}

}  // namespace bw::testing
