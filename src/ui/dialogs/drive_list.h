#pragma once

#include <QComboBox>
#include <QList>

#include "ui/dialogs/file_system.h"

namespace bw {

// Drive list: a drop-down of the volumes `source` gives, read once when it is created.
class DriveList : public QComboBox {
    Q_OBJECT
  public:
    explicit DriveList(const VolumeSource& source, QWidget* parent = nullptr);
    const QList<Volume>& volumes() const { return volumes_; }
    // Root of the volume shown, empty when there is none.
    QString drive() const;
    // Shows the volume holding `path`. Only the user's pick emits driveChanged, not this.
    void setDriveOf(const QString& path);

  signals:
    // The user picked another volume, by mouse or keyboard.
    void driveChanged();

  private:
    QList<Volume> volumes_;
    int shown_ = -1;
};

}  // namespace bw
