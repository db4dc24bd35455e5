#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "support/files/temp_folder.h"

namespace bw::testing {

// Base of the GUI test classes: each test runs in a fresh temporary folder that is the
// program's current directory (where the dialogs open), and leaves no answer, test volumes or
// folder behind for the next. The dialogs go with the window or ChosenFile that owns them.
class GuiTestFixture : public QObject {
    Q_OBJECT
  protected:
    // Call first in init(): a fresh temporary folder (`templatePath` as QTemporaryDir takes it,
    // empty for the default) with `folders` made in it, its subfolder `work` (empty: the folder
    // itself) the current directory. False when a step failed.
    bool enterWorkFolder(const QStringList& folders = {}, const QString& work = {},
                         const QString& templatePath = {});
    // Call last in cleanup(), once the window or ChosenFile is gone: no dialog answered, no test
    // volumes, the earlier current directory back and the folder removed.
    void leaveWorkFolder();

    // The temporary folder, and the current directory inside it.
    QString basePath() const;
    QString workPath() const { return work_; }
    // `name` in the current directory.
    QString workFile(const QString& name) const;

  private:
    std::unique_ptr<TempFolder> folder_;
    QString work_;
};

}  // namespace bw::testing
