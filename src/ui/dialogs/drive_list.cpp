/*
 * Keeps the volumes read at construction in all_ and shows a subset, volumes_, in the same order
 * as the combo box entries, so one index serves both.
 */
#include "ui/dialogs/drive_list.h"

#include <QAccessible>
#include <QSignalBlocker>

#include "ui/dialogs/drive_list_accessible.h"

namespace bw {

DriveList::DriveList(const VolumeSource& source, QWidget* parent)
    : QComboBox(parent), all_(ListVolumes(source)) {
    // A static initialiser runs once per process, so later lists do not install the factory again.
    static const bool accessible = [] {
        QAccessible::installFactory(DriveListFactory);
        return true;
    }();
    (void)accessible;
    fill(-1);
    connect(this, &QComboBox::activated, this, [this](int index) {
        // activated also comes when the entry already shown is picked again.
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
    const int holder = VolumeOf(all_, path);
    const int extra = holder >= 0 && !all_[holder].offered ? holder : -1;
    if (extra != extra_) fill(extra);
    // Looked up anew because holder indexes all_: with only all_[1] left out, holder 2 is entry 1
    // here.
    shown_ = VolumeOf(volumes_, path);
    setCurrentIndex(shown_);
}

void DriveList::fill(int extra) {
    extra_ = extra;
    volumes_.clear();
    for (int i = 0; i < all_.size(); ++i) {
        if (all_[i].offered || i == extra) volumes_.append(all_[i]);
    }
    // Filling an empty combo box selects its first entry, which listeners must not hear.
    const QSignalBlocker quiet(this);
    clear();
    for (const Volume& v : volumes_) {
        addItem(v.label.isEmpty() ? v.rootPath
                                  : v.rootPath + QStringLiteral(" [") + v.label + QLatin1Char(']'));
    }
    // The entry shown is set by the caller, and heard as a change.
    setCurrentIndex(-1);
}

}  // namespace bw
