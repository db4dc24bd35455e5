/*
 * Describes the drive list to assistive technology as a combo box with a value, a read-only text
 * and one child, its drop-down list. Qt reaches it through the factory at the end. From then on
 * each change of the current entry moves the selection in the drop-down and, if the text differs,
 * sends a text update. The text is read from the widget when asked for; only the last announced
 * one is stored, to tell what changed.
 */
#include "ui/dialogs/drive_list_accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "ui/common/accessible_text.h"
#include "ui/dialogs/drive_list.h"

namespace bw {

namespace {

class DriveListAccessible : public QAccessibleWidget, public ReadOnlyAccessibleText {
  public:
    explicit DriveListAccessible(DriveList* list)
        : QAccessibleWidget(list, QAccessible::ComboBox), shown_(list->currentText()) {
        // The selection is set at once, since the signal connected next reports only later
        // changes.
        selectShownEntry();
        // Made once per drive list, when assistive technology first asks for it, and gone with
        // the list.
        changed_ = QObject::connect(list, &QComboBox::currentIndexChanged, list,
                                    [this] { onShownEntryChanged(); });
    }
    // The connection's context is the list, which may outlive this interface; without the
    // disconnect the lambda would then run on a destroyed object.
    ~DriveListAccessible() override { QObject::disconnect(changed_); }
    DriveList* list() const { return static_cast<DriveList*>(widget()); }

    // The result is a void pointer, so the cast must pick the text interface's part of the object
    // first: with several base classes its address can differ from that of this.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return list()->currentText();
        return QAccessibleWidget::text(t);
    }
    // Both bases have a text(); the interface's is the range of characters.
    using ReadOnlyAccessibleText::text;
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    // Compared by the widget behind the interface, so it does not depend on which interface
    // pointer is passed in. Anything but the drop-down's list gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == list()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    // Pressing and showing the menu both open the drop-down; other actions, such as setting the
    // focus, go to the base class.
    void doAction(const QString& name) override {
        if (name == showMenuAction() || name == pressAction()) {
            list()->showPopup();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

  protected:
    QString shownText() const override { return list()->currentText(); }
    const QWidget* textWidget() const override { return list(); }
    // The style gives the part of the box that holds the text, without the arrow button.
    QRect textArea() const override {
        QStyleOptionComboBox option;
        option.initFrom(list());
        option.editable = list()->isEditable();
        return list()->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                               QStyle::SC_ComboBoxEditField, list());
    }

  private:
    // Only the selection: moving the list's current entry would raise the drop-down's
    // highlighted() as if the user had gone over it.
    void selectShownEntry() {
        QItemSelectionModel* selection = list()->view()->selectionModel();
        // With no entry shown, currentIndex() is -1 and the model index is invalid, so the
        // selection is cleared instead of keeping the previous drive.
        const QModelIndex shown = list()->model()->index(
            list()->currentIndex(), list()->modelColumn(), list()->rootModelIndex());
        if (shown.isValid()) {
            selection->select(shown, QItemSelectionModel::ClearAndSelect);
        } else {
            selection->clearSelection();
        }
    }
    void onShownEntryChanged() {
        selectShownEntry();
        const QString before = shown_;
        shown_ = list()->currentText();
        // Two entries may read the same; the selection has then moved, but there is no new text to
        // announce.
        if (shown_ == before) return;
        // The whole text counts as replaced from position 0: going from "/" to "/home" reports "/"
        // removed and "/home" inserted.
        QAccessibleTextUpdateEvent event(list(), 0, before, shown_);
        QAccessible::updateAccessibility(&event);
    }

    QString shown_;  // the text last told of
    QMetaObject::Connection changed_;
};

}  // namespace

// Qt asks installed factories by class name; a null result leaves other classes to the remaining
// factories.
QAccessibleInterface* DriveListFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(DriveList::staticMetaObject.className()))
        return new DriveListAccessible(static_cast<DriveList*>(object));
    return nullptr;
}

}  // namespace bw
