/*
 * Gives a test its own working folder and clears the shared dialog answer and volumes afterwards.
 */
#include "support/ui/gui_test_fixture.h"

#include <QDir>

#include "support/ui/dialog_driver.h"

namespace bw::testing {

bool GuiTestFixture::enterWorkFolder(const QStringList& folders, const QString& work,
                                     const QString& templatePath) {
    folder_ = std::make_unique<TempFolder>(templatePath);
    QStringList all = folders;
    // `work` is created along with `folders`, so callers need not list it twice.
    if (!work.isEmpty()) all << work;
    if (!folder_->makeFolders(all) || !folder_->enter(work)) return false;
    // Read back from the process, so workFile() builds on the directory the program itself sees.
    work_ = QDir::currentPath();
    return true;
}

void GuiTestFixture::leaveWorkFolder() {
    StopAnswering();
    UseVolumes({});
    folder_.reset();
    work_.clear();
}

QString GuiTestFixture::basePath() const {
    return folder_ ? folder_->path() : QString();
}

QString GuiTestFixture::workFile(const QString& name) const {
    return work_ + QLatin1Char('/') + name;
}

}  // namespace bw::testing
