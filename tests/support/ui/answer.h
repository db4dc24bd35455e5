#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;

namespace bw::testing {

// How the user answers a file dialog. Folders are opened first, then `before` runs, then the
// choice is made, then `after` runs.
struct Answer {
    enum class Kind {
        PickFile,  // click `file` in File1; in the save dialog then press Save
        Save,      // save dialog: click `file` if set, type `name` if set, press Save
        Close,     // type `name` if set, then the frame's close button
        Escape,    // Esc on the focused control
        Custom,    // `before` answers the dialog itself
    };
    Kind kind = Kind::Close;
    QString file;
    std::optional<QString> name;
    QStringList folders;
    std::function<void(QDialog* dialog)> before;
    std::function<void()> after;
};

Answer Pick(const QString& file, const QStringList& folders = {});
Answer SaveAs(const QString& name, const QStringList& folders = {});
Answer SaveOver(const QString& existing);
Answer SaveWithNameBoxAsItIs();
Answer CloseFromFrame(const QStringList& folders = {}, const std::optional<QString>& typed = {});
Answer PressEscape();
// `drive` plays the user with the dialog in hand.
Answer AnswerBy(std::function<void(QDialog* dialog)> drive);

}  // namespace bw::testing
