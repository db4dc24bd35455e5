#pragma once

#include <QListWidget>
#include <QStringList>

namespace bw {

// File list: the regular files of one directory (links followed) whose names match the pattern,
// letters in any case; no folders and no hidden files. Keys move the current file and its
// selection only; a click, or Return, Enter or Space on the current file, chooses it. A name cut
// off at the list's edge shows whole as a tool tip.
class FileList : public QListWidget {
    Q_OBJECT
  public:
    // Lists the files of `path` matching `pattern`: patterns separated by ";", as "*.syx;*.d50".
    FileList(const QString& path, const QString& pattern, QWidget* parent = nullptr);
    QString path() const { return path_; }
    // Lists `path`; an unreadable directory lists nothing.
    void setPath(const QString& path);
    // Reads the directory again, keeping the selected name when it is still there.
    void refresh();
    // Name of the selected file, empty when none is.
    QString fileName() const;

  signals:
    // The user chose a file: clicked it, or pressed Return, Enter or Space on the current one.
    void fileChosen();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    QString path_;
    QStringList filters_;
};

}  // namespace bw
