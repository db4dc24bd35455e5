/*
 * Each function sets just the fields its kind of answer needs; the defaults left in the others
 * tell the dialog driver to skip those steps.
 */
#include "support/ui/answer.h"

namespace bw::testing {

Answer Pick(const QString& file, const QStringList& folders) {
    Answer a;
    a.kind = Answer::Kind::PickFile;
    a.file = file;
    a.folders = folders;
    return a;
}

Answer SaveAs(const QString& name, const QStringList& folders) {
    Answer a;
    a.kind = Answer::Kind::Save;
    a.name = name;
    a.folders = folders;
    return a;
}

// `name` stays unset, so the driver clicks `existing` and presses Save without typing.
Answer SaveOver(const QString& existing) {
    Answer a;
    a.kind = Answer::Kind::Save;
    a.file = existing;
    return a;
}

Answer SaveWithNameBoxAsItIs() {
    Answer a;
    a.kind = Answer::Kind::Save;
    return a;
}

// An unset `typed` leaves the name box alone, while a set but empty one clears it.
Answer CloseFromFrame(const QStringList& folders, const std::optional<QString>& typed) {
    Answer a;
    a.kind = Answer::Kind::Close;
    a.folders = folders;
    a.name = typed;
    return a;
}

Answer PressEscape() {
    Answer a;
    a.kind = Answer::Kind::Escape;
    return a;
}

Answer AnswerBy(std::function<void(QDialog* dialog)> drive) {
    Answer a;
    a.kind = Answer::Kind::Custom;
    a.before = std::move(drive);
    return a;
}

}  // namespace bw::testing
