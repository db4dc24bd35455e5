#include "ui/dialogs/load_file_dialog.h"

#include "ui/dialogs/chosen_file.h"

namespace bw {

LoadFileDialog::LoadFileDialog(QWidget* owner) : FileChooser(owner) {
    setObjectName("frmLoadFile");
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // Opens at the top left of the screen; the position is the client area's.
    setGeometry(Twips(45), Twips(330), Twips(4455), Twips(3060));
    setFixedSize(Twips(4455), Twips(3060));

    Drive1->setGeometry(Twips(120), Twips(120), Twips(2055), Twips(315));
    File1->setGeometry(Twips(2280), Twips(120), Twips(2055), Twips(2820));
    Dir1->setGeometry(Twips(120), Twips(600), Twips(2055), Twips(2340));
    setTabOrder(Drive1, File1);
    setTabOrder(File1, Dir1);
    Drive1->setFocus();

    connect(File1, &FileList::fileClicked, this, &LoadFileDialog::File1_Click);
    Form_Load();
}

void LoadFileDialog::Form_Load() {
    File1->setPattern(kFilePattern);
}

void LoadFileDialog::File1_Click() {
    ChosenFile::FileName = ChosenFile::JoinFileName(Dir1->path(), File1->fileName());
    accept();
}

}  // namespace bw
