// The file chooser dialogs driven as a user drives them, in a temporary folder tree that the
// test makes the program's current directory.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <type_traits>

#include "ui/dialogs/chosen_file.h"
#include "ui/dialogs/file_browser.h"
#include "ui/dialogs/load_file_dialog.h"
#include "ui/dialogs/save_file_dialog.h"

using namespace bw;

namespace {

void Touch(const QString& path) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
}

QStringList Entries(const QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    return names;
}

void ClickFile(FileList* list, const QString& name) {
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.first()).center());
}

QTreeWidgetItem* DirItem(DirList* dirs, const QString& name) {
    const QList<QTreeWidgetItem*> found =
        dirs->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void OpenDir(DirList* dirs, const QString& name) {
    QTreeWidgetItem* item = DirItem(dirs, name);
    QVERIFY2(item, qPrintable(name));
    dirs->scrollToItem(item);
    // What a window system sends for a double click: QTest's double click alone is one event.
    const QPoint at = dirs->visualItemRect(item).center();
    QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(dirs->viewport(), Qt::LeftButton, {}, at);
}

void ReplaceText(QLineEdit* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

template <class Dialog>
using Driver = std::function<void(Dialog*)>;

// Shows a dialog through the commands' entry point; `drive` plays the user. A dialog that the
// driver leaves open (a failed check) is closed so the modal loop ends.
template <class Dialog>
bool Show(const QString& caption, Driver<Dialog> drive, QWidget* owner = nullptr) {
    FileDialogHook = [drive](QDialog* d) {
        QPointer<QDialog> guard(d);
        auto* dialog = qobject_cast<Dialog*>(d);
        QVERIFY(dialog);
        drive(dialog);
        if (guard && guard->isVisible()) guard->close();
    };
    const bool chosen = std::is_same_v<Dialog, LoadFileDialog> ? ShowLoadFile(owner, caption)
                                                               : ShowSaveFile(owner, caption);
    FileDialogHook = nullptr;
    return chosen;
}

bool ShowLoad(Driver<LoadFileDialog> drive) {
    return Show<LoadFileDialog>("Load Patch Set", drive);
}
bool ShowSave(Driver<SaveFileDialog> drive) {
    return Show<SaveFileDialog>("Save Patch Set", drive);
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> tmp_;
    QString base_;  // the temporary tree's root
    QString startDir_;
    QString work_;  // the program's current directory during a test
    QString banks_;

  private slots:
    void init() {
        startDir_ = QDir::currentPath();
        tmp_ = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp_->isValid());
        base_ = QFileInfo(tmp_->path()).canonicalFilePath();
        QDir root(base_);
        QVERIFY(root.mkpath("work/banks/deeper"));
        QVERIFY(root.mkpath("work/sub.syx"));
        QVERIFY(root.mkpath("work/.hidden_dir"));
        for (const char* name : {"a.syx", "B.SYX", "c.d50", "d.P50", "notes.txt", ".hidden.syx",
                                 "e.syxx", "syx", "banks/x.syx", "banks/deeper/y.d50"})
            Touch(root.filePath(QString("work/") + name));
        QVERIFY(QDir::setCurrent(root.filePath("work")));
        work_ = QDir::currentPath();
        banks_ = work_ + "/banks";
        ChosenFile::FileName.clear();
    }

    void cleanup() {
        FileDialogHook = nullptr;
        VolumeSource = nullptr;
        delete CurrentLoadFileDialog();
        delete CurrentSaveFileDialog();
        QDir::setCurrent(startDir_);
        tmp_.reset();
    }

    void fileListShowsMatchingFilesOnly_data() {
        QTest::addColumn<bool>("load");
        QTest::newRow("load") << true;
        QTest::newRow("save") << false;
    }
    void fileListShowsMatchingFilesOnly() {
        QFETCH(bool, load);
        QStringList listed;
        auto look = [&](FileChooser* d) { listed = Entries(d->File1); };
        if (load)
            ShowLoad(look);
        else
            ShowSave(look);
        // Capital extensions listed; hidden files, folders named like a pattern, near misses
        // and other extensions not.
        QCOMPARE(listed, QStringList({"a.syx", "B.SYX", "c.d50", "d.P50"}));
    }

    void loadClickChoosesFileAndHides() {
        QPointer<LoadFileDialog> seen;
        const bool chosen = ShowLoad([&](LoadFileDialog* d) {
            seen = d;
            QCOMPARE(d->objectName(), QString("frmLoadFile"));
            QCOMPARE(d->windowTitle(), QString("Load Patch Set"));
            QCOMPARE(d->focusWidget(), d->Drive1);
            QCOMPARE(QApplication::activeModalWidget(), d);
            ClickFile(d->File1, "B.SYX");
        });
        QVERIFY(chosen);
        QCOMPARE(ChosenFile::FileName, work_ + "/B.SYX");
        QVERIFY(seen);
        QCOMPARE(CurrentLoadFileDialog(), seen.data());
        QVERIFY(!seen->isVisible());
    }

    void loadKeyboardSelectionChooses() {
        // With nothing selected the first arrow key selects the first file.
        QVERIFY(ShowLoad([](LoadFileDialog* d) {
            d->File1->setFocus();
            QTest::keyClick(d->File1, Qt::Key_Down);
        }));
        QCOMPARE(ChosenFile::FileName, work_ + "/a.syx");
        // Shown again with a.syx selected, the next one down is chosen.
        QVERIFY(ShowLoad([](LoadFileDialog* d) { QTest::keyClick(d->File1, Qt::Key_Down); }));
        QCOMPARE(ChosenFile::FileName, work_ + "/B.SYX");
        // A key that leaves the selection where it is chooses nothing.
        QVERIFY(!ShowLoad([](LoadFileDialog* d) {
            QTest::keyClick(d->File1, Qt::Key_Left);
            QVERIFY(d->isVisible());
            d->close();
        }));
        QCOMPARE(ChosenFile::FileName, work_ + "/B.SYX");
    }

    void dirListOpensFoldersByDoubleClickAndEnter() {
        const bool chosen = ShowLoad([this](LoadFileDialog* d) {
            // The path's folders from the root down, the current one's subfolders under it.
            QTreeWidgetItem* here = d->Dir1->currentItem();
            QVERIFY(here);
            QCOMPARE(here->text(0), QString("work"));
            QCOMPARE(here->data(0, Qt::UserRole).toString(), work_);
            QCOMPARE(d->Dir1->topLevelItem(0)->text(0), QString("/"));
            QStringList children;
            for (int i = 0; i < here->childCount(); ++i) children << here->child(i)->text(0);
            QCOMPARE(children, QStringList({"banks", "sub.syx"}));

            OpenDir(d->Dir1, "banks");
            QCOMPARE(d->Dir1->path(), banks_);
            QCOMPARE(Entries(d->File1), QStringList({"x.syx"}));
            OpenDir(d->Dir1, "deeper");
            QCOMPARE(Entries(d->File1), QStringList({"y.d50"}));
            OpenDir(d->Dir1, "work");
            QCOMPARE(d->Dir1->path(), work_);
            QCOMPARE(Entries(d->File1).size(), 4);

            d->Dir1->setFocus();
            d->Dir1->setCurrentItem(DirItem(d->Dir1, "banks"));
            QTest::keyClick(d->Dir1, Qt::Key_Return);
            QCOMPARE(d->Dir1->path(), banks_);
            QVERIFY(d->isVisible());
            ClickFile(d->File1, "x.syx");
        });
        QVERIFY(chosen);
        QCOMPARE(ChosenFile::FileName, banks_ + "/x.syx");
        QCOMPARE(QDir::currentPath(), work_);
    }

    void saveTakesNameBoxUnchanged_data() {
        QTest::addColumn<bool>("retype");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("typed name") << true << "new.syx"
                                    << "/new.syx";
        QTest::newRow("no extension added") << true << "new"
                                            << "/new";
        QTest::newRow("default pattern") << false << ""
                                         << "/*.syx";
        QTest::newRow("empty") << true << ""
                               << "/";
    }
    void saveTakesNameBoxUnchanged() {
        QFETCH(bool, retype);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const bool chosen = ShowSave([&](SaveFileDialog* d) {
            QCOMPARE(d->objectName(), QString("frmSaveFile"));
            QCOMPARE(d->focusWidget(), d->Text1);
            QCOMPARE(d->Text1->text(), QString("*.syx"));
            QCOMPARE(d->Command1->text(), QString("Save"));
            if (retype) ReplaceText(d->Text1, typed);
            QTest::mouseClick(d->Command1, Qt::LeftButton);
        });
        QVERIFY(chosen);
        QCOMPARE(ChosenFile::FileName, work_ + expected);
        // The dialog names a file; it creates none.
        QCOMPARE(QDir(work_).entryList(QDir::Files).size(), 7);
    }

    void saveEnterDoesNotPressSave() {
        const bool chosen = ShowSave([](SaveFileDialog* d) {
            ReplaceText(d->Text1, "x.syx");
            QTest::keyClick(d->Text1, Qt::Key_Return);
            QTest::keyClick(d->Text1, Qt::Key_Enter);
            QVERIFY(d->isVisible());
            QVERIFY(!d->Command1->isDefault());
            d->close();
        });
        QVERIFY(!chosen);
        QCOMPARE(ChosenFile::FileName, QString());
    }

    void saveFileClickOnlyCopiesName() {
        const bool chosen = ShowSave([](SaveFileDialog* d) {
            OpenDir(d->Dir1, "banks");
            ClickFile(d->File1, "x.syx");
            QCOMPARE(d->Text1->text(), QString("x.syx"));
            QVERIFY(d->isVisible());
            QCOMPARE(ChosenFile::FileName, QString());
            d->File1->setFocus();
            QTest::keyClick(d->File1, Qt::Key_Home);  // already selected: nothing changes
            QCOMPARE(d->Text1->text(), QString("x.syx"));
            QTest::mouseClick(d->Command1, Qt::LeftButton);
        });
        QVERIFY(chosen);
        QCOMPARE(ChosenFile::FileName, banks_ + "/x.syx");
    }

    void closeFromFrameKeepsFileNameAndDestroys_data() {
        QTest::addColumn<bool>("load");
        QTest::addColumn<bool>("escape");
        QTest::newRow("load, close button") << true << false;
        QTest::newRow("load, Esc") << true << true;
        QTest::newRow("save, close button") << false << false;
        QTest::newRow("save, Esc") << false << true;
    }
    void closeFromFrameKeepsFileNameAndDestroys() {
        QFETCH(bool, load);
        QFETCH(bool, escape);
        ChosenFile::FileName = "/earlier/choice.syx";
        auto end = [&](FileChooser* d) {
            OpenDir(d->Dir1, "banks");
            d->File1->setCurrentRow(0);  // a selection made by the program is no choice
            if (escape)
                QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
            else
                d->close();
        };
        const bool chosen = load ? ShowLoad(end) : ShowSave(end);
        QVERIFY(!chosen);
        QCOMPARE(ChosenFile::FileName, QString("/earlier/choice.syx"));
        QVERIFY(!CurrentLoadFileDialog());
        QVERIFY(!CurrentSaveFileDialog());
    }

    void hiddenDialogComesBackAsItWas() {
        QPoint savePlace;
        QPointer<SaveFileDialog> first;
        QVERIFY(ShowSave([&](SaveFileDialog* d) {
            first = d;
            OpenDir(d->Dir1, "banks");
            ReplaceText(d->Text1, "mine.syx");
            savePlace = d->pos();
            QTest::mouseClick(d->Command1, Qt::LeftButton);
        }));
        QVERIFY(ShowLoad([](LoadFileDialog* d) {
            OpenDir(d->Dir1, "banks");
            ClickFile(d->File1, "x.syx");
        }));
        Touch(banks_ + "/later.syx");  // written while both are hidden

        QVERIFY(Show<SaveFileDialog>("Save Patch", [&](SaveFileDialog* d) {
            QCOMPARE(d, first.data());
            QCOMPARE(d->windowTitle(), QString("Save Patch"));
            QCOMPARE(d->Dir1->path(), banks_);
            QCOMPARE(d->Text1->text(), QString("mine.syx"));
            QCOMPARE(d->pos(), savePlace);
            QCOMPARE(Entries(d->File1), QStringList({"later.syx", "x.syx"}));
            QTest::mouseClick(d->Command1, Qt::LeftButton);
        }));
        QCOMPARE(ChosenFile::FileName, banks_ + "/mine.syx");

        QVERIFY(Show<LoadFileDialog>("Load Patch", [&](LoadFileDialog* d) {
            QCOMPARE(d->geometry().topLeft(), QPoint(Twips(45), Twips(330)));
            QCOMPARE(d->Dir1->path(), banks_);
            QCOMPARE(d->File1->fileName(), QString("x.syx"));
            ClickFile(d->File1, "later.syx");
        }));
        QCOMPARE(ChosenFile::FileName, banks_ + "/later.syx");
    }

    void closedDialogStartsAfresh() {
        QVERIFY(!ShowSave([](SaveFileDialog* d) {
            OpenDir(d->Dir1, "banks");
            ReplaceText(d->Text1, "mine.syx");
            d->close();
        }));
        QVERIFY(!CurrentSaveFileDialog());
        QVERIFY(ShowSave([this](SaveFileDialog* d) {
            QCOMPARE(d->Dir1->path(), work_);
            QCOMPARE(d->File1->path(), work_);
            QCOMPARE(d->Text1->text(), QString("*.syx"));
            QTest::mouseClick(d->Command1, Qt::LeftButton);
        }));
        QCOMPARE(ChosenFile::FileName, work_ + "/*.syx");
    }

    void dialogsAreIndependent() {
        QVERIFY(ShowLoad([](LoadFileDialog* d) {
            OpenDir(d->Dir1, "banks");
            ClickFile(d->File1, "x.syx");
        }));
        QVERIFY(ShowSave([this](SaveFileDialog* d) {
            QCOMPARE(d->Dir1->path(), work_);
            QCOMPARE(d->Text1->text(), QString("*.syx"));
            OpenDir(d->Dir1, "sub.syx");
            ReplaceText(d->Text1, "out.syx");
            QTest::mouseClick(d->Command1, Qt::LeftButton);
        }));
        QCOMPARE(ChosenFile::FileName, work_ + "/sub.syx/out.syx");
        QVERIFY(!ShowLoad([this](LoadFileDialog* d) {
            QCOMPARE(d->Dir1->path(), banks_);
            d->close();
        }));
        QCOMPARE(ChosenFile::FileName, work_ + "/sub.syx/out.syx");
        QCOMPARE(QDir::currentPath(), work_);
    }

    void joinFileName_data() {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder") << "/a/b"
                                << "x.syx"
                                << "/a/b/x.syx";
        QTest::newRow("root") << "/"
                              << "x.syx"
                              << "/x.syx";
        QTest::newRow("drive root") << "C:/"
                                    << "x.syx"
                                    << "C:/x.syx";
        QTest::newRow("empty name") << "/a"
                                    << ""
                                    << "/a/";
    }
    void joinFileName() {
        QFETCH(QString, dir);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ChosenFile::JoinFileName(dir, name), expected);
    }

    void rootChoiceHasOneSeparator() {
        QVERIFY(ShowSave([](SaveFileDialog* d) {
            OpenDir(d->Dir1, "/");
            QCOMPARE(d->Dir1->path(), QString("/"));
            QCOMPARE(d->File1->path(), QString("/"));
            ReplaceText(d->Text1, "top.syx");
            QTest::mouseClick(d->Command1, Qt::LeftButton);
        }));
        QCOMPARE(ChosenFile::FileName, QString("/top.syx"));
    }

    void unreadableDriveRestoresDriveList() {
        const QString vol = base_ + "/vol";
        QVERIFY(QDir().mkpath(vol + "/inner"));
        Touch(vol + "/v.syx");
        const QString gone = base_ + "/gone";  // a drive without a medium
        VolumeSource = [&] { return QList<Volume>{{vol, "Data"}, {"/", ""}, {gone, ""}}; };
        QVERIFY(!ShowLoad([&](LoadFileDialog* d) {
            DriveList* drives = d->Drive1;
            QCOMPARE(drives->count(), 3);
            QCOMPARE(drives->currentText(), QString("/"));
            drives->setFocus();
            QTest::keyClick(drives, Qt::Key_Down);  // onto the missing drive
            QCOMPARE(drives->currentText(), QString("/"));
            QCOMPARE(d->Dir1->path(), work_);
            QVERIFY(d->isVisible());

            QTest::keyClick(drives, Qt::Key_End);
            QCOMPARE(drives->currentText(), vol + " [Data]");
            QCOMPARE(d->Dir1->path(), vol);  // its root: the current directory is elsewhere
            QCOMPARE(Entries(d->File1), QStringList({"v.syx"}));
            OpenDir(d->Dir1, "inner");
            QCOMPARE(drives->currentText(), vol + " [Data]");

            QTest::keyClick(drives, Qt::Key_Home);
            QCOMPARE(d->Dir1->path(), work_);  // the drive holding the current directory
            QCOMPARE(Entries(d->File1).size(), 4);
            OpenDir(d->Dir1, "/");
            for (const QString& part : vol.split('/', Qt::SkipEmptyParts)) OpenDir(d->Dir1, part);
            QCOMPARE(d->Dir1->path(), vol);
            QCOMPARE(drives->currentText(), vol + " [Data]");  // folders led onto that drive
            d->close();
        }));
    }

    void mountedVolumesIncludeRoot() {
        const QList<Volume> volumes = ListVolumes();
        QVERIFY(VolumeOf(volumes, work_) >= 0);
        QVERIFY(VolumeOf(volumes, "/") >= 0);
    }

    void layoutAndTabOrder() {
        LoadFileDialog load;
        SaveFileDialog save;
        QCOMPARE(load.geometry(), QRect(Twips(45), Twips(330), Twips(4455), Twips(3060)));
        QCOMPARE(load.minimumSize(), load.maximumSize());
        QCOMPARE(save.size(), QSize(Twips(4680), Twips(3690)));
        QVERIFY(save.minimumSize() != save.maximumSize());
        for (QDialog* d : {static_cast<QDialog*>(&load), static_cast<QDialog*>(&save)}) {
            const Qt::WindowFlags flags = d->windowFlags();
            QVERIFY(flags & Qt::WindowCloseButtonHint);
            QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        }

        struct Place {
            QWidget* widget;
            int left, top, width, height;
        };
        const Place places[] = {
            {load.Drive1, 120, 120, 2055, 315},  {load.File1, 2280, 120, 2055, 2820},
            {load.Dir1, 120, 600, 2055, 2340},   {save.Text1, 2280, 120, 2295, 285},
            {save.File1, 2280, 480, 2295, 2625}, {save.Drive1, 120, 120, 2055, 315},
            {save.Dir1, 120, 480, 2055, 2565},   {save.Command1, 1680, 3240, 1335, 375},
        };
        for (const Place& p : places) {
            QCOMPARE(p.widget->geometry(),
                     QRect(Twips(p.left), Twips(p.top), Twips(p.width), Twips(p.height)));
        }

        auto chain = [](QWidget* first, int n) {
            QStringList names;
            QWidget* w = first;
            for (int i = 0; i < n; ++i, w = w->nextInFocusChain()) {
                while (w->focusPolicy() == Qt::NoFocus || !w->objectName().size())
                    w = w->nextInFocusChain();
                names << w->objectName();
            }
            return names;
        };
        QCOMPARE(chain(load.Drive1, 3), QStringList({"Drive1", "File1", "Dir1"}));
        QCOMPARE(chain(save.Text1, 5),
                 QStringList({"Text1", "File1", "Drive1", "Dir1", "Command1"}));

        save.resize(600, 500);
        QCOMPARE(save.Command1->geometry(),
                 QRect(Twips(1680), Twips(3240), Twips(1335), Twips(375)));
    }

    void modalPathWorksWithoutHook() {
        QWidget owner;
        owner.show();
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<LoadFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            ClickFile(d->File1, "a.syx");
        });
        QVERIFY(ShowLoadFile(&owner, "Load Patch"));
        QCOMPARE(ChosenFile::FileName, work_ + "/a.syx");
        QCOMPARE(CurrentLoadFileDialog()->parentWidget(), &owner);
    }

    void dialogGoesWithItsOwner() {
        {
            QWidget owner;
            QVERIFY(Show<LoadFileDialog>(
                "Load Patch",
                [](LoadFileDialog* d) {
                    OpenDir(d->Dir1, "banks");
                    ClickFile(d->File1, "x.syx");
                },
                &owner));
        }
        QVERIFY(!CurrentLoadFileDialog());
        QVERIFY(ShowLoad([this](LoadFileDialog* d) {
            QCOMPARE(d->Dir1->path(), work_);
            ClickFile(d->File1, "c.d50");
        }));
        QCOMPARE(ChosenFile::FileName, work_ + "/c.d50");
    }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
