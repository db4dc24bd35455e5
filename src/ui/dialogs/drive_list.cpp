/*
 * Fills a combo box with one entry per volume, in the order of volumes_, so an entry's index is
 * also its volume's index. shown_ remembers the last volume picked or set, which tells a real
 * change from a repeated pick.
 */
#include "ui/dialogs/drive_list.h"

#include <QAccessible>

#include "ui/dialogs/drive_list_accessible.h"

namespace bw {

DriveList::DriveList(const VolumeSource& source, QWidget* parent)
    : QComboBox(parent), volumes_(ListVolumes(source)) {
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
        // activated also fires when the user picks the entry already shown.
        if (index == shown_) return;
        shown_ = index;
        emit driveChanged();
    });
}

QString DriveList::drive() const {
    const int i = currentIndex();
    return i >= 0 && i < volumes_.size() ? volumes_[i].rootPath : QString();
}

// When no volume holds the path, the index is -1 and the box shows no entry.
void DriveList::setDriveOf(const QString& path) {
    shown_ = VolumeOf(volumes_, path);
    setCurrentIndex(shown_);
}

}  // namespace bw
