#pragma once

#include <QTreeWidget>

namespace bw {

// Directory list: the folders from the root down to the current path, then the current
// folder's subfolders, each indented under its parent. A double click or Enter opens one. Its
// accessible description is the full path of the folder listed.
class DirList : public QTreeWidget {
    Q_OBJECT
  public:
    // Starts at `path`, or at the root when it cannot be read.
    explicit DirList(const QString& path, QWidget* parent = nullptr);
    QString path() const { return path_; }
    // Lists `path` and emits pathChanged when it differs from the one listed. Returns false,
    // changing nothing, when the directory cannot be read.
    bool setPath(const QString& path);
    // Reads the listed folders again from disk.
    void refresh();

  signals:
    void pathChanged();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;

  private:
    void open(QTreeWidgetItem* item);
    QString path_;
};

}  // namespace bw
