#pragma once

#include <QListView>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace bw {

class FileNames;
class FolderReading;

// File list: the regular files of one directory (links followed) whose names match the pattern,
// letters in any case, sorted by name as QDir sorts with QDir::Name | QDir::IgnoreCase; no
// folders and no hidden files. Keys move the current file and its selection only; a click, or
// Return, Enter or Space on the current file, chooses it. A name cut off at the list's edge shows
// whole as a tool tip.
//
// A large folder is listed in slices between turns of the event loop, so the dialog answers
// input meanwhile: each slice joins the list in its sorted place, and the files listed so far can
// be moved through and chosen. Listing another folder, hiding the list or destroying it ends the
// listing under way.
class FileList : public QListView {
    Q_OBJECT
  public:
    // Lists the files of `path` matching `pattern`: patterns separated by ";", as "*.syx;*.d50".
    FileList(const QString& path, const QString& pattern, QWidget* parent = nullptr);
    ~FileList() override;
    QString path() const { return path_; }
    // Lists `path`; an unreadable directory lists nothing.
    void setPath(const QString& path);
    // Reads the directory again, keeping the selected name when it is still there.
    void refresh();
    // Name of the selected file, empty when none is.
    QString fileName() const;
    // The files listed so far, and the name in `row` of them.
    int count() const;
    QString nameAt(int row) const;
    // Row of the file `name`, -1 when it is not listed (yet).
    int rowOf(const QString& name) const;
    // Whether a listing is still under way.
    bool isListing() const;

  signals:
    // The user chose a file: clicked it, or pressed Return, Enter or Space on the current one.
    void fileChosen();
    // The listing of the folder has come to its end.
    void listed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // Reads one slice of the folder and adds it; ends the listing when the folder is read.
    void readSlice();
    void stopListing();
    void selectRow(int row);
    // The room an entry takes beside its text.
    int textMargin() const;

    QString path_;
    QList<QRegularExpression> filters_;
    FileNames* names_;
    std::unique_ptr<FolderReading> reading_;
    QTimer slices_;
    QString kept_;  // the name to select again once it is listed
};

}  // namespace bw
