#include "ui/dialogs/save_file_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "ui/common/screen_units.h"
#include "ui/common/user_texts.h"
#include "ui/dialogs/chosen_file.h"
#include "ui/dialogs/dir_list.h"
#include "ui/dialogs/drive_list.h"
#include "ui/dialogs/file_list.h"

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

SaveFileDialog::SaveFileDialog(QWidget* owner) : FileChooser(owner) {
    setObjectName(QStringLiteral("frmSaveFile"));
    // Sizable, but nothing inside moves or grows with it; the desktop places it.
    resize(PixelsFromTwips(4680), PixelsFromTwips(3690));

    nameBox_ = new QLineEdit(this);
    nameBox_->setObjectName(QStringLiteral("Text1"));
    nameBox_->setAccessibleName(texts::kFileNameBoxName);
    saveButton_ = new SaveButton(texts::kSaveButton, this);
    saveButton_->setObjectName(QStringLiteral("Command1"));
    // Enter in the name box must not save: a dialog would otherwise make it the default.
    saveButton_->setAutoDefault(false);
    saveButton_->setDefault(false);

    nameBox_->setGeometry(PixelRectFromTwips(2280, 120, 2295, 285));
    fileList()->setGeometry(PixelRectFromTwips(2280, 480, 2295, 2625));
    driveList()->setGeometry(PixelRectFromTwips(120, 120, 2055, 315));
    dirList()->setGeometry(PixelRectFromTwips(120, 480, 2055, 2565));
    saveButton_->setGeometry(PixelRectFromTwips(1680, 3240, 1335, 375));
    setTabOrder(nameBox_, fileList());
    setTabOrder(fileList(), driveList());
    setTabOrder(driveList(), dirList());
    setTabOrder(dirList(), saveButton_);
    nameBox_->setFocus();

    connect(fileList(), &FileList::fileClicked, this, &SaveFileDialog::onFileClicked);
    connect(saveButton_, &QPushButton::clicked, this, &SaveFileDialog::onSaveClicked);
    nameBox_->setText(texts::kInitialSaveName);
}

void SaveFileDialog::onFileClicked() {
    nameBox_->setText(fileList()->fileName());
}

void SaveFileDialog::onSaveClicked() {
    ChosenFile::SetFileName(pathInChosenDirectory(nameBox_->text()));
    accept();
}

}  // namespace bw
