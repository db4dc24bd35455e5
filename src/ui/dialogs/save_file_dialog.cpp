#include "ui/dialogs/save_file_dialog.h"

#include <QKeyEvent>
#include <QPushButton>

#include "ui/common/layout.h"
#include "ui/common/screen_units.h"
#include "ui/common/user_texts.h"
#include "ui/dialogs/dir_list.h"
#include "ui/dialogs/drive_list.h"
#include "ui/dialogs/file_list.h"
#include "ui/dialogs/name_box.h"

namespace bw {

namespace {

// Return or Enter on the focused button presses it, as Space does. It is still no default
// button: Return typed elsewhere in the dialog presses nothing.
class SaveButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

}  // namespace

SaveFileDialog::SaveFileDialog(const VolumeSource& volumes, QWidget* owner)
    : FileChooser(volumes, owner) {
    setObjectName(QStringLiteral("frmSaveFile"));
    // Sizable, but nothing inside moves or grows with it; the desktop places it.
    resize(PixelsFromTwips(layout::kSaveDialogWidth), PixelsFromTwips(layout::kSaveDialogHeight));

    nameBox_ = new NameBox(this);
    nameBox_->setObjectName(QStringLiteral("Text1"));
    nameBox_->setAccessibleName(texts::kFileNameBoxName);
    saveButton_ = new SaveButton(texts::kSaveButton, this);
    saveButton_->setObjectName(QStringLiteral("Command1"));
    // Enter in the name box must not save: a dialog would otherwise make it the default.
    saveButton_->setAutoDefault(false);
    saveButton_->setDefault(false);

    nameBox_->setGeometry(PixelRectFromTwips(layout::kSaveNameBox));
    fileList()->setGeometry(PixelRectFromTwips(layout::kSaveFileList));
    driveList()->setGeometry(PixelRectFromTwips(layout::kSaveDriveList));
    dirList()->setGeometry(PixelRectFromTwips(layout::kSaveFolderList));
    saveButton_->setGeometry(PixelRectFromTwips(layout::kSaveButton));
    setTabOrder(nameBox_, fileList());
    setTabOrder(fileList(), driveList());
    setTabOrder(driveList(), dirList());
    setTabOrder(dirList(), saveButton_);
    nameBox_->setFocus();

    connect(fileList(), &FileList::fileChosen, this, &SaveFileDialog::onFileChosen);
    connect(saveButton_, &QPushButton::clicked, this, &SaveFileDialog::onSaveClicked);
    nameBox_->setText(texts::kInitialSaveName);
}

void SaveFileDialog::onFileChosen() {
    nameBox_->setText(fileList()->fileName());
}

void SaveFileDialog::onSaveClicked() {
    choose(pathInChosenDirectory(nameBox_->text()));
}

}  // namespace bw
