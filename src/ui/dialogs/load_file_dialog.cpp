/*
 * Places the lists built by FileChooser at fixed positions and turns a chosen file into the
 * dialog's result: fileChosen runs onFileChosen, which joins the name to the listed folder and
 * ends the dialog through choose().
 */
#include "ui/dialogs/load_file_dialog.h"

#include "ui/common/layout.h"
#include "ui/common/screen_units.h"
#include "ui/dialogs/dir_list.h"
#include "ui/dialogs/drive_list.h"
#include "ui/dialogs/file_list.h"

namespace bw {

LoadFileDialog::LoadFileDialog(const VolumeSource& volumes, QWidget* owner)
    : FileChooser(volumes, owner) {
    setObjectName(QStringLiteral("frmLoadFile"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // Opens at the top left of the screen; the position is the client area's.
    setGeometry(PixelRectFromTwips(layout::kLoadDialog));
    setFixedSize(PixelsFromTwips(layout::kLoadDialog.width),
                 PixelsFromTwips(layout::kLoadDialog.height));

    driveList()->setGeometry(PixelRectFromTwips(layout::kLoadDriveList));
    fileList()->setGeometry(PixelRectFromTwips(layout::kLoadFileList));
    dirList()->setGeometry(PixelRectFromTwips(layout::kLoadFolderList));
    // setTabOrder links one pair at a time, so the file list appears in both calls to make the
    // chain drives, files, folders.
    setTabOrder(driveList(), fileList());
    setTabOrder(fileList(), dirList());
    driveList()->setFocus();

    connect(fileList(), &FileList::fileChosen, this, &LoadFileDialog::onFileChosen);
}

void LoadFileDialog::onFileChosen() {
    choose(pathInChosenDirectory(fileList()->fileName()));
}

}  // namespace bw
