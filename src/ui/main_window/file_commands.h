#pragma once

#include <QString>
#include <optional>

#include "files/codecs/bulk_dump.h"
#include "ui/main_window/chosen_file.h"

namespace bw {

class DialogRunner;
class MainWindow;
class MessageSink;
class VolumeSource;

// What the window's commands ask of the world around them: a file dialog run until the user
// ends it, the volumes the drive list offers and the message box. The program gives the real
// ones (src/app); tests give their own. Each must outlive the window.
struct CommandServices {
    DialogRunner& dialogs;
    const VolumeSource& volumes;
    MessageSink& messages;
};

// The commands of the File menu. Each asks the chosen file for a path, gets it as a value and
// hands it on to the reading or writing of the file; Print Set Names is handed the path chosen
// last. A command whose dialog was closed without a choice does nothing; a failed load changes
// nothing; a failed save leaves the file as it was. Failures are reported in the window's
// message box. A set loaded from a Bulk Dump keeps its reverb types, and is saved as a Bulk Dump
// until a set is loaded from another file.
class FileCommands {
  public:
    FileCommands(MainWindow& window, const CommandServices& services);

    void loadPatch();
    void savePatch();
    void loadPatchSet();
    void savePatchSet();
    void printSetNames();

    const ChosenFile& chosenFile() const { return chosen_; }

  private:
    void loadPatchFrom(const QString& path);
    void savePatchTo(const QString& path);
    void loadPatchSetFrom(const QString& path);
    void savePatchSetTo(const QString& path);

    MainWindow& window_;
    ChosenFile chosen_;
    // The reverb types of the Bulk Dump the set was loaded from; the files layer reads and writes
    // them, the window only holds them.
    std::optional<ReverbArea> reverb_;
};

}  // namespace bw
