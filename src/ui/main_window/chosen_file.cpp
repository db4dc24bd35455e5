/*
 * Runs the load or save dialog, remembers the chosen path and filters the application's input
 * around that run. While a dialog runs, the filter keeps the time of its latest press, release or
 * key. A successful run stores that time and the owner's window, and a press on that window soon
 * afterwards is swallowed with its moves and release.
 */
#include "ui/main_window/chosen_file.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include "ui/dialogs/dialog_runner.h"
#include "ui/dialogs/load_file_dialog.h"
#include "ui/dialogs/save_file_dialog.h"

namespace bw {

ChosenFile::ChosenFile(DialogRunner& runner, const VolumeSource& volumes)
    : runner_(runner), volumes_(volumes) {
    // Input goes to the controls, not to their windows, so the whole application is watched.
    qApp->installEventFilter(this);
}

ChosenFile::~ChosenFile() {
    // Either pointer may already be null, since a destroyed owner takes its child dialog along;
    // deleting null does nothing.
    delete loadDialog_.data();
    delete saveDialog_.data();
}

std::optional<QString> ChosenFile::chooseToLoad(QWidget* owner, const QString& caption) {
    return choose(loadDialog_, owner, caption);
}

std::optional<QString> ChosenFile::chooseToSave(QWidget* owner, const QString& caption) {
    return choose(saveDialog_, owner, caption);
}

template <class Dialog>
std::optional<QString> ChosenFile::choose(QPointer<Dialog>& slot, QWidget* owner,
                                          const QString& caption) {
    // The flags are passed again because setParent with a parent alone clears them, which would
    // embed the dialog in its owner.
    if (!slot)
        slot = new Dialog(volumes_, owner);
    else if (slot->parentWidget() != owner)
        slot->setParent(owner, slot->windowFlags());
    Dialog* dialog = slot;
    dialog->setWindowTitle(caption);
    running_ = dialog;
    // Cleared so that a choice made without input cannot inherit the time of an earlier run.
    inputTime_ = 0;
    const bool chosen = runner_.run(*dialog);
    running_ = nullptr;
    if (!chosen) {
        delete slot.data();
        return std::nullopt;
    }
    fileName_ = dialog->chosenPath();
    choiceTime_ = inputTime_;
    choiceWindow_ = owner ? owner->window() : nullptr;
    return fileName_;
}

bool ChosenFile::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            break;
        default:
            return QObject::eventFilter(watched, event);
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return QObject::eventFilter(watched, event);
    // Noted before the widget handles the event, because that handling may make the choice.
    if (running_ && widget->window() == running_ && event->type() != QEvent::MouseMove)
        inputTime_ = static_cast<QInputEvent*>(event)->timestamp();
    if (choiceWindow_ && widget->window() == choiceWindow_ && dropsRestOfChoice(*event))
        return true;
    return QObject::eventFilter(watched, event);
}

bool ChosenFile::dropsRestOfChoice(const QEvent& event) {
    const QEvent::Type type = event.type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) return false;
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        // A double click on a file chooses it with its first click; the second lands on the
        // window once the dialog is gone, handled only after the command ran, so the events' own
        // times are compared. A choice without a time starts no interval.
        const unsigned long at = mouse.timestamp();
        const auto interval =
            static_cast<unsigned long>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        // With an interval of 400 and a choice at 1000, a press at 1399 is dropped and one at 1400
        // passes. Testing the order first keeps the unsigned difference from wrapping.
        droppingClick_ = choiceTime_ != 0 && at >= choiceTime_ && at - choiceTime_ < interval;
        return droppingClick_;
    }
    if (!droppingClick_) return false;
    // Releasing one of two held buttons does not end the dropping.
    if (type == QEvent::MouseButtonRelease && mouse.buttons() == Qt::NoButton)
        droppingClick_ = false;
    return true;
}

}  // namespace bw
