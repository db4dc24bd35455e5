// Load Patch Set and Save Patch Set as whole commands in the main window on the offscreen
// platform, each dialog answered at once through its own widgets; and the durable write of a
// set file alone, which the save waits for.
//
//   commands_bench                 all of them
//   .../whole                      from the command's start, the dialog's showing included
//   .../from_choice                from the click that chooses the file to "Ready"
//   CrowdedFolder/N                a load dialog opened on a folder of N set files, until File1
//                                  lists them all: the total time, and as longest_stall_ms the
//                                  longest time the event loop took no input meanwhile
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "files/access/atomic_save.h"
#include "files/access/file_access.h"
#include "support/codecs/dump_fixtures.h"
#include "support/files/temp_folder.h"
#include "support/ui/dialog_driver.h"
#include "support/ui/test_services.h"
#include "ui/common/user_texts.h"
#include "ui/dialogs/file_list.h"
#include "ui/dialogs/load_file_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/window_files.h"

namespace {

using bw::testing::Answer;

bw::MainWindow* mainWindow = nullptr;
QString workDir;
int failures = 0;

// Runs `command` with its dialog given `answer`; returns the seconds from the choice to the
// command's end. What the answer does before the choice (typing a name) is not counted.
double RunCommand(void (bw::FileCommands::*command)(), Answer answer) {
    QElapsedTimer sinceChoice;
    const auto prepare = answer.before;
    answer.before = [&](QDialog* dialog) {
        if (prepare) prepare(dialog);
        sinceChoice.start();
    };
    bw::testing::Seen seen;
    bw::testing::AnswerNextDialog(answer, seen, mainWindow);
    (mainWindow->fileCommands().*command)();
    const double seconds = static_cast<double>(sinceChoice.nsecsElapsed()) * 1e-9;
    bw::testing::StopAnswering();
    if (seen.shown != 1 || !seen.problem.isEmpty()) ++failures;
    if (mainWindow->statusText() != bw::texts::kReadyStatus) ++failures;
    return seconds;
}

Answer ChooseSetFile() {
    return bw::testing::Pick(QStringLiteral("set.syx"));
}

// The name is typed before the clock starts; the choice is the press of Save.
Answer NameOutFile() {
    Answer answer = bw::testing::SaveWithNameBoxAsItIs();
    answer.before = [](QDialog* dialog) {
        if (!bw::testing::TypeName(dialog, QStringLiteral("out.syx"))) ++failures;
    };
    return answer;
}

void Report(benchmark::State& state) {
    if (failures > 0) state.SkipWithError("a command failed or its dialog was not answered");
}

void BM_LoadPatchSet_Whole(benchmark::State& state) {
    for (auto _ : state) RunCommand(&bw::FileCommands::loadPatchSet, ChooseSetFile());
    Report(state);
}
BENCHMARK(BM_LoadPatchSet_Whole)->Name("LoadPatchSet/whole")->Unit(benchmark::kMillisecond);

void BM_LoadPatchSet_FromChoice(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(RunCommand(&bw::FileCommands::loadPatchSet, ChooseSetFile()));
    }
    Report(state);
}
BENCHMARK(BM_LoadPatchSet_FromChoice)
    ->Name("LoadPatchSet/from_choice")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SavePatchSet_Whole(benchmark::State& state) {
    for (auto _ : state) RunCommand(&bw::FileCommands::savePatchSet, NameOutFile());
    Report(state);
}
BENCHMARK(BM_SavePatchSet_Whole)->Name("SavePatchSet/whole")->Unit(benchmark::kMillisecond);

void BM_SavePatchSet_FromChoice(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(RunCommand(&bw::FileCommands::savePatchSet, NameOutFile()));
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
        if (bw::SaveFileAtomically(bw::NativePath(path), bytes) != bw::FileError::None) ++failures;
    }
    Report(state);
}
BENCHMARK(BM_DurableWrite)->Name("SaveFileAtomically/29792")->Unit(benchmark::kMillisecond);

// A folder of `count` empty set files, made once a run.
QString CrowdedFolder(int count) {
    const QString dir = workDir + QStringLiteral("/crowded-") + QString::number(count);
    if (QDir(dir).exists()) return dir;
    if (!QDir().mkpath(dir)) return QString();
    for (int i = 0; i < count; ++i) {
        QFile file(dir + QStringLiteral("/patch set %1.syx").arg(i, 6, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly)) return QString();
    }
    return dir;
}

void BM_CrowdedFolder(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const QString dir = CrowdedFolder(count);
    if (dir.isEmpty() || !QDir::setCurrent(dir)) {
        state.SkipWithError("no crowded folder");
        return;
    }
    qint64 longest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, worst = 0;
        // A timer of no interval fires at every turn of the event loop: the gaps between its
        // shots are the stalls.
        QTimer beat;
        beat.setInterval(0);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        beat.start();
        auto* dialog = new bw::LoadFileDialog(bw::testing::TestVolumes(), mainWindow);
        dialog->show();
        const bw::FileList* files = bw::testing::FileListOf(dialog);
        while (files->count() < count && clock.elapsed() < 120000)
            QCoreApplication::processEvents();
        // The list as painted with all of them.
        QCoreApplication::processEvents();
        worst = std::max(worst, clock.nsecsElapsed() - last);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
        if (files->count() != count) ++failures;
        delete dialog;
        longest = std::max(longest, worst);
    }
    state.counters["longest_stall_ms"] = static_cast<double>(longest) * 1e-6;
    QDir::setCurrent(workDir);
    Report(state);
}
BENCHMARK(BM_CrowdedFolder)
    ->Name("CrowdedFolder")
    ->Arg(20000)
    ->Arg(200000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A benchmark needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // The dialogs open at the current directory; the set file and the saves live there.
    bw::testing::TempFolder folder;
    if (!folder.enter()) return EXIT_FAILURE;
    workDir = folder.path();
    if (bw::SaveSetFile(bw::NativePath(folder.filePath(QStringLiteral("set.syx"))),
                        bw::fixtures::SampleSet(1)) != bw::FileError::None) {
        return EXIT_FAILURE;
    }
    // A message box is a failed command.
    const bw::testing::MessageRecorder boxes([](const auto&) { ++failures; });

    bw::MainWindow window(bw::testing::TestServices());
    window.show();
    QCoreApplication::processEvents();
    mainWindow = &window;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    mainWindow = nullptr;
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
