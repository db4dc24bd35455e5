#include "ui/dialogs/drive_list.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>

namespace bw {

namespace {

// Qt's own combo box interface reads a drop-down's current text as its name on this platform,
// so the drive list would be heard as a path. This one keeps its accessible name as the name and
// gives the text as the value; the drop-down's list is its one child, as in Qt's.
class DriveListAccessible : public QAccessibleWidget {
  public:
    explicit DriveListAccessible(DriveList* list)
        : QAccessibleWidget(list, QAccessible::ComboBox) {}
    DriveList* list() const { return static_cast<DriveList*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return list()->currentText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == list()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == showMenuAction() || name == pressAction()) {
            list()->showPopup();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }
};

QAccessibleInterface* DriveListFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(DriveList::staticMetaObject.className()))
        return new DriveListAccessible(static_cast<DriveList*>(object));
    return nullptr;
}

}  // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent), volumes_(ListVolumes()) {
    static const bool accessible = [] {
        QAccessible::installFactory(DriveListFactory);
        return true;
    }();
    (void)accessible;
    for (const Volume& v : volumes_) {
        addItem(v.label.isEmpty() ? v.rootPath
                                  : v.rootPath + QStringLiteral(" [") + v.label + QLatin1Char(']'));
    }
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index == shown_) return;
        shown_ = index;
        emit driveChanged();
    });
}

QString DriveList::drive() const {
    const int i = currentIndex();
    return i >= 0 && i < volumes_.size() ? volumes_[i].rootPath : QString();
}

void DriveList::setDriveOf(const QString& path) {
    shown_ = VolumeOf(volumes_, path);
    setCurrentIndex(shown_);
}

}  // namespace bw
