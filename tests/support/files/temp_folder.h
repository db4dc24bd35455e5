#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace bw::testing {

// A fresh temporary folder, removed with everything in it when this goes. Its path is canonical
// (no symbolic links), as the dialogs show it. While it is entered, a folder in it is the
// process's current directory; leaving (or destruction) puts the earlier one back.
class TempFolder {
  public:
    // `templatePath` as QTemporaryDir takes it ("/tmp/bw-XXXXXX"); empty for the default.
    explicit TempFolder(const QString& templatePath = {});
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // False when the folder could not be made.
    bool isValid() const { return !path_.isEmpty(); }
    QString path() const { return path_; }
    // `relative` under the folder, joined with one "/".
    QString filePath(const QString& relative) const;
    // Makes each folder (with its parents) under this one; false when one could not be made.
    bool makeFolders(const QStringList& relative) const;

    // Makes `relative` (empty: the folder itself) the current directory, remembering the one
    // before the first enter. False when it cannot be entered.
    bool enter(const QString& relative = {});
    // The directory current before enter(); does nothing when not entered.
    void leave();

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    QString before_;  // empty when not entered
};

}  // namespace bw::testing
