#include "ui/dialogs/save_file_dialog.h"

#include "ui/dialogs/chosen_file.h"

namespace bw {

SaveFileDialog::SaveFileDialog(QWidget* owner) : FileChooser(owner) {
    setObjectName("frmSaveFile");
    // Sizable, but nothing inside moves or grows with it; the desktop places it.
    resize(Twips(4680), Twips(3690));

    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Command1 = new QPushButton("Save", this);
    Command1->setObjectName("Command1");
    // Enter in the name box must not save: a dialog would otherwise make it the default.
    Command1->setAutoDefault(false);
    Command1->setDefault(false);

    Text1->setGeometry(Twips(2280), Twips(120), Twips(2295), Twips(285));
    File1->setGeometry(Twips(2280), Twips(480), Twips(2295), Twips(2625));
    Drive1->setGeometry(Twips(120), Twips(120), Twips(2055), Twips(315));
    Dir1->setGeometry(Twips(120), Twips(480), Twips(2055), Twips(2565));
    Command1->setGeometry(Twips(1680), Twips(3240), Twips(1335), Twips(375));
    setTabOrder(Text1, File1);
    setTabOrder(File1, Drive1);
    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, Command1);
    Text1->setFocus();

    connect(File1, &FileList::fileClicked, this, &SaveFileDialog::File1_Click);
    connect(Command1, &QPushButton::clicked, this, &SaveFileDialog::Command1_Click);
    Form_Load();
}

void SaveFileDialog::Form_Load() {
    File1->setPattern(kFilePattern);
    Text1->setText(kInitialSaveName);
}

void SaveFileDialog::File1_Click() {
    Text1->setText(File1->fileName());
}

void SaveFileDialog::Command1_Click() {
    ChosenFile::FileName = ChosenFile::JoinFileName(Dir1->path(), Text1->text());
    accept();
}

}  // namespace bw
