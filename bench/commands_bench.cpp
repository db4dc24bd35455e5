// Load Patch Set and Save Patch Set as whole commands in the main window on the offscreen
// platform, each dialog answered at once through its own widgets; and the durable write of a
// set file alone, which the save waits for.
//
//   commands_bench                 all of them
//   .../whole                      from the command's start, the dialog's showing included
//   .../from_choice                from the click that chooses the file to "Ready"
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <cstdlib>
#include <vector>

#include "core/patch_names.h"
#include "files/access/file_access.h"
#include "ui/dialogs/chosen_file.h"
#include "ui/dialogs/load_file_dialog.h"
#include "ui/dialogs/save_file_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/message_box.h"

namespace {

bw::MainWindow* form = nullptr;
QString workDir;
int failures = 0;

// Varied data below 80h with a name in every patch, as a librarian's set would have.
bw::SetStream SampleStream() {
    bw::SetStream stream{};
    for (std::size_t s = 0; s < stream.size(); ++s) {
        stream[s] = static_cast<std::uint8_t>((s * 7 + s / bw::kPatchBytes * 13 + 1) % 0x7F);
    }
    for (int p = 0; p < bw::kSetPatches; ++p) {
        for (int c = 0; c < bw::kNameCodes; ++c) {
            stream[static_cast<std::size_t>(p * bw::kPatchBytes + bw::kNameFirstCell + c)] =
                static_cast<std::uint8_t>((p + c) % 64);
        }
    }
    return stream;
}

// A mouse click on a list entry, press and release, as the window system delivers it.
void ClickEntry(QListWidget* list, const QString& name) {
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    if (found.isEmpty()) {
        ++failures;
        return;
    }
    const QPoint at = list->visualItemRect(found.first()).center();
    const QPointF global = list->viewport()->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &release);
}

// Runs `command` with its dialog answered by `choose`; returns the seconds from the choice to
// the command's end.
template <class Command, class Choose>
double RunCommand(Command command, Choose choose) {
    QElapsedTimer sinceChoice;
    bw::FileDialogHook = [&](QDialog* dialog) {
        sinceChoice.start();
        choose(dialog);
        if (dialog->isVisible()) {  // no choice made: end the modal loop anyway
            ++failures;
            dialog->close();
        }
    };
    command();
    const double seconds = static_cast<double>(sinceChoice.nsecsElapsed()) * 1e-9;
    bw::FileDialogHook = nullptr;
    if (form->statusText() != QStringLiteral("Ready")) ++failures;
    return seconds;
}

void ChooseSetFile(QDialog* dialog) {
    auto* load = qobject_cast<bw::LoadFileDialog*>(dialog);
    if (!load) return;
    ClickEntry(load->File1, QStringLiteral("set.syx"));
}

void NameOutFile(QDialog* dialog) {
    auto* save = qobject_cast<bw::SaveFileDialog*>(dialog);
    if (!save) return;
    save->Text1->setText(QStringLiteral("out.syx"));
    save->Command1->click();
}

void Report(benchmark::State& state) {
    if (failures > 0) state.SkipWithError("a command failed or its dialog was not answered");
}

void BM_LoadPatchSet_Whole(benchmark::State& state) {
    for (auto _ : state) RunCommand([] { form->LoadPatchSet(); }, ChooseSetFile);
    Report(state);
}
BENCHMARK(BM_LoadPatchSet_Whole)->Name("LoadPatchSet/whole")->Unit(benchmark::kMillisecond);

void BM_LoadPatchSet_FromChoice(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(RunCommand([] { form->LoadPatchSet(); }, ChooseSetFile));
    }
    Report(state);
}
BENCHMARK(BM_LoadPatchSet_FromChoice)
    ->Name("LoadPatchSet/from_choice")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SavePatchSet_Whole(benchmark::State& state) {
    for (auto _ : state) RunCommand([] { form->SavePatchSet(); }, NameOutFile);
    Report(state);
}
BENCHMARK(BM_SavePatchSet_Whole)->Name("SavePatchSet/whole")->Unit(benchmark::kMillisecond);

void BM_SavePatchSet_FromChoice(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(RunCommand([] { form->SavePatchSet(); }, NameOutFile));
    }
    Report(state);
}
BENCHMARK(BM_SavePatchSet_FromChoice)
    ->Name("SavePatchSet/from_choice")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The durable write alone: temporary file, sync, rename over the target.
void BM_DurableWrite(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(bw::kSetFileBytes), 0x41);
    const QString path = workDir + QStringLiteral("/durable.syx");
    for (auto _ : state) {
        if (bw::SaveFileAtomically(path, bytes) != bw::FileError::None) ++failures;
    }
    Report(state);
}
BENCHMARK(BM_DurableWrite)->Name("SaveFileAtomically/29792")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A benchmark needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // The dialogs open at the current directory; the set file and the saves live there.
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return EXIT_FAILURE;
    workDir = QDir::currentPath();
    if (bw::SaveSetFile(workDir + QStringLiteral("/set.syx"), SampleStream()) !=
        bw::FileError::None) {
        return EXIT_FAILURE;
    }
    bw::MessageBox::testHook = [](const QString&, const QString&) { ++failures; };

    bw::MainWindow window;
    window.show();
    QCoreApplication::processEvents();
    form = &window;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    form = nullptr;
    bw::MessageBox::testHook = nullptr;
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
