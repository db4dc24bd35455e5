#include "ui/dialogs/load_file_dialog.h"

#include "ui/common/screen_units.h"
#include "ui/dialogs/chosen_file.h"
#include "ui/dialogs/dir_list.h"
#include "ui/dialogs/drive_list.h"
#include "ui/dialogs/file_list.h"

namespace bw {

LoadFileDialog::LoadFileDialog(QWidget* owner) : FileChooser(owner) {
    setObjectName(QStringLiteral("frmLoadFile"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // Opens at the top left of the screen; the position is the client area's.
    setGeometry(PixelRectFromTwips(45, 330, 4455, 3060));
    setFixedSize(PixelsFromTwips(4455), PixelsFromTwips(3060));

    driveList()->setGeometry(PixelRectFromTwips(120, 120, 2055, 315));
    fileList()->setGeometry(PixelRectFromTwips(2280, 120, 2055, 2820));
    dirList()->setGeometry(PixelRectFromTwips(120, 600, 2055, 2340));
    setTabOrder(driveList(), fileList());
    setTabOrder(fileList(), dirList());
    driveList()->setFocus();

    connect(fileList(), &FileList::fileClicked, this, &LoadFileDialog::onFileClicked);
}

void LoadFileDialog::onFileClicked() {
    ChosenFile::SetFileName(pathInChosenDirectory(fileList()->fileName()));
    accept();
}

}  // namespace bw
