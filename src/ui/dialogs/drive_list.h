#pragma once

#include <QComboBox>
#include <QList>

#include "ui/dialogs/file_system.h"

namespace bw {

// Drive list: a drop-down of the volumes `source` gives, read once when it is created: those
// offered, and one that is not while the folder listed lies on it.
class DriveList : public QComboBox {
    Q_OBJECT
  public:
    explicit DriveList(const VolumeSource& source, QWidget* parent = nullptr);
    // The volumes in the list, in its order.
    const QList<Volume>& volumes() const { return volumes_; }
    // Every volume `source` gave, offered or not.
    const QList<Volume>& allVolumes() const { return all_; }
    // Root of the volume shown, empty when there is none.
    QString drive() const;
    // Shows the volume holding `path`. Only the user's pick emits driveChanged, not this.
    void setDriveOf(const QString& path);

  signals:
    // The user picked another volume, by mouse or keyboard.
    void driveChanged();

  private:
    // Lists the offered volumes and `extra`, one of all_ (none when -1).
    void fill(int extra);

    QList<Volume> all_;
    QList<Volume> volumes_;
    int extra_ = -1;
    int shown_ = -1;
};

}  // namespace bw
