// The four file commands driven from the File menu of the real window, their dialogs answered
// through File1, Dir1, Text1 and Command1, in a temporary folder that the test makes the
// program's current directory. What the window shows while a command runs is recorded at the
// moments it can be seen: each change of the progress fill, each bank list entry written and
// each message box.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QResizeEvent>
#include <QStyleHints>
#include <QtTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/patch_names.h"
#include "files/codecs/bulk_dump.h"
#include "files/codecs/set_file.h"
#include "support/codecs/dump_fixtures.h"
#include "support/core/library_access.h"
#include "support/files/file_bytes.h"
#include "support/ui/gui_test_fixture.h"
#include "support/ui/window_driver.h"
#include "support/ui/window_state.h"
#include "ui/common/screen_units.h"
#include "ui/common/user_texts.h"
#include "ui/dialogs/file_list.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/message_box.h"

using namespace bw;
using namespace bw::testing;
using namespace bw::texts;
namespace fx = bw::fixtures;

namespace {

// Names that use the whole character table, some of 18 characters, some shorter (a code of 64
// ends them), so decoding, padding and trimming all show.
std::string NameOf(int seed, int p) {
    switch ((p + seed) % 4) {
        case 0:
            return "Fantasia Strings 1";  // 18 characters
        case 1:
            return "Tone " + std::to_string(seed) + "-" + std::to_string(p);
        case 2:
            return "";
        default:
            return "abcXYZ 890 " + std::to_string(p);
    }
}

// A set of varied data below 80h whose patches carry the names NameOf(seed, p).
SetStream NamedSet(int seed) {
    SetStream stream = fx::SampleSet(seed);
    for (int p = 0; p < kSetPatches; ++p) {
        const std::string name = NameOf(seed, p);
        for (int c = 0; c < kNameCodes; ++c) {
            std::uint8_t code = 64;
            if (c < static_cast<int>(name.size())) {
                code =
                    static_cast<std::uint8_t>(PatchChars.find(name[static_cast<std::size_t>(c)]));
            }
            stream[static_cast<std::size_t>(p * kPatchBytes + kNameFirstCell + c)] = code;
        }
    }
    return stream;
}

std::string Padded(std::string s) {
    s.resize(kNameWidth, ' ');
    return s;
}

std::vector<std::uint8_t> SetDump(const SetStream& stream) {
    return fx::SysExDump(stream, fx::SetFileLayout());
}
std::vector<std::uint8_t> PatchDump(std::span<const std::uint8_t> data) {
    return fx::SysExDump(data, fx::PatchFileLayout());
}

// The Roland checksum worked out by hand: the 7-bit sum of address and data plus it is 0.
std::uint8_t ChecksumOf(std::span<const std::uint8_t> addressAndData) {
    unsigned sum = 0;
    for (std::uint8_t b : addressAndData) sum += b;
    return static_cast<std::uint8_t>((128 - sum % 128) % 128);
}

// Every file under `root` with its contents.
QMap<QString, QByteArray> Tree(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files[path] = it.fileInfo().isDir() ? QByteArray("<dir>")
                                            : (f.open(QIODevice::ReadOnly) ? f.readAll() : "?");
    }
    return files;
}

}  // namespace

class FileCommandsTest : public GuiTestFixture {
    Q_OBJECT

  private:
    // What the window showed at one moment while a command ran.
    struct Moment {
        int fillWidth = -1;  // fill moments only
        int bank = -1, slot = -1;
        QString entry;  // entry moments only
        QString status;
        QString title;
        bool busy = false;
        bool barShown = false;
    };

    std::unique_ptr<MainWindow> window_;
    std::vector<Moment> fills_;
    std::vector<Moment> entryWrites_;
    struct Box {
        QString title, text;
        Moment at;
    };
    std::vector<Box> boxes_;
    std::unique_ptr<MessageRecorder> recorder_;
    std::function<void(int width)> onFill_;  // called at each fill moment, after its record

    const ChosenFile& chosen() const { return window_->fileCommands().chosenFile(); }
    bool busy() const { return window_->cursor().shape() == Qt::WaitCursor; }
    Moment now() const {
        Moment m;
        m.status = window_->statusText();
        m.title = window_->windowTitle();
        m.busy = busy();
        m.barShown =
            WidgetOf(*window_, "Shape1")->isVisible() && WidgetOf(*window_, "Shape2")->isVisible();
        return m;
    }
    QString entry(int p) const {
        auto* list = BankListOf(*window_, p / 8);
        return list->item(p % 8)->text();
    }
    void clearRecords() {
        fills_.clear();
        entryWrites_.clear();
        boxes_.clear();
    }
    Seen run(const char* item, const Answer& answer) {
        clearRecords();
        const Seen seen = ChooseCommand(*window_, item, answer);
        if (!seen.problem.isEmpty()) QTest::qFail(qPrintable(seen.problem), __FILE__, __LINE__);
        return seen;
    }

    void verifySet(const SetStream& stream, int seed) {
        const PatchLibrary& lib = window_->library();
        for (int p = 0; p < kSetPatches; ++p) {
            const auto& cells = lib.patch(p).Data;
            const std::string diff =
                fx::Mismatch(std::span(cells).first(kPatchBytes),
                             std::span(stream).subspan(p * kPatchBytes, kPatchBytes));
            QVERIFY2(diff.empty(),
                     qPrintable(
                         QStringLiteral("patch %1: %2").arg(p).arg(QString::fromStdString(diff))));
            const std::string decoded = DecodePatchName(cells);
            QCOMPARE(decoded, NameOf(seed, p));
            QCOMPARE(lib.patch(p).name(), Padded(decoded));
            QCOMPARE(entry(p), QString::fromStdString(decoded));
        }
    }
    std::vector<int> fillWidths() const {
        std::vector<int> widths;
        for (const Moment& m : fills_) widths.push_back(m.fillWidth);
        return widths;
    }
    // The fill as a set command draws it: 1 unit when shown, then the width of each patch
    // count in turn.
    static std::vector<int> ExpectedFill(std::initializer_list<std::pair<int, int>> runs) {
        std::vector<int> widths{PixelsFromUnits(1.0)};
        for (const auto& [from, to] : runs)
            for (int k = from; k <= to; ++k) widths.push_back(PixelsFromUnits(ProgressUnits(k)));
        return widths;
    }

    // A set loaded through the menu, as the starting point of most cases.
    void loadSet(const QString& name, const SetStream& stream) {
        QVERIFY(WriteBytes(workFile(name), SetDump(stream)));
        const Seen seen = run("mnuFileLoadSet", Pick(name));
        QVERIFY(seen.shown);
        QVERIFY(boxes_.empty());
    }

    // What a load from `name` leaves in the window besides the data: its path in the title and
    // the chooser, and the ready status.
    void expectLoadedFrom(WindowState& expected, const QString& name) const {
        expected.title = expected.windowTitle = workFile(name);
        expected.status = kReadyStatus;
        expected.fileName = workFile(name);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (window_ && watched == WidgetOf(*window_, "Shape2")) {
            auto* fill = static_cast<QWidget*>(watched);
            // A hidden widget gets its resize when shown; the Show gives the width it shows.
            if (event->type() == QEvent::Show ||
                (event->type() == QEvent::Resize && fill->isVisible())) {
                Moment m = now();
                m.fillWidth = event->type() == QEvent::Show
                                  ? fill->width()
                                  : static_cast<QResizeEvent*>(event)->size().width();
                fills_.push_back(m);
                if (onFill_) onFill_(m.fillWidth);
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private slots:
    void init() {
        QVERIFY(enterWorkFolder({"work/banks", "work/sub.syx"}, "work"));

        window_ = std::make_unique<MainWindow>(TestServices());
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        WidgetOf(*window_, "Shape2")->installEventFilter(this);
        for (int b = 0; b < kBanks; ++b) {
            auto* list = BankListOf(*window_, b);
            connect(list->model(), &QAbstractItemModel::dataChanged, this,
                    [this, b, list](const QModelIndex& from, const QModelIndex& to) {
                        for (int s = from.row(); s <= to.row(); ++s) {
                            Moment m = now();
                            m.bank = b;
                            m.slot = s;
                            m.entry = list->item(s)->text();
                            entryWrites_.push_back(m);
                        }
                    });
        }
        recorder_ = std::make_unique<MessageRecorder>([this](const MessageRecorder::Box& box) {
            boxes_.push_back({box.title, box.text, now()});
        });
        clearRecords();
    }

    void cleanup() {
        onFill_ = nullptr;
        recorder_.reset();
        window_.reset();
        leaveWorkFolder();
    }

    void fillWidthsMatchTheWindowScale() {
        // 1 unit is about 93 twips; all 64 patches about 4149 twips, past the 3975-twip frame.
        QCOMPARE(PixelsFromUnits(1.0), 93 / 15);
        QCOMPARE(PixelsFromUnits(ProgressUnits(64)), static_cast<int>(std::lround(4149 / 15.0)));
        QVERIFY(PixelsFromUnits(ProgressUnits(64)) > WidgetOf(*window_, "Shape1")->width());
        QCOMPARE(PixelsFromUnits(ProgressUnits(0)), 0);
    }

    void setLoadShowsProgressAndNames_data() {
        QTest::addColumn<bool>("raw");
        QTest::newRow("System Exclusive") << false;
        QTest::newRow("raw") << true;
    }
    void setLoadShowsProgressAndNames() {
        QFETCH(bool, raw);
        const SetStream set = NamedSet(3);
        QVERIFY(WriteBytes(workFile("bulk.syx"), raw ? fx::RawDump(set) : SetDump(set)));
        bw::testing::EditPatch(window_->library(), 5).Data[448] = 0x5A;

        const Seen seen = run("mnuFileLoadSet", Pick("bulk.syx"));
        QVERIFY(seen.shown && seen.loadDialog && seen.modalOverOwner);
        QCOMPARE(seen.caption, kLoadSetItem);
        QVERIFY(boxes_.empty());
        QCOMPARE(chosen().fileName(), workFile("bulk.syx"));

        verifySet(set, 3);
        QCOMPARE(window_->library().patch(5).Data[448], 0x5A);
        QCOMPARE(window_->windowTitle(), "Bankwright - " + workFile("bulk.syx"));
        QCOMPARE(window_->statusText(), kReadyStatus);
        QCOMPARE(RestProblem(*window_), QString());

        // The walk fills 0 to 64 patches (raw: after each patch, 0 to 63), then the naming
        // pass counts 0 to 63 again.
        const std::vector<int> expected =
            raw ? ExpectedFill({{0, 63}, {0, 63}}) : ExpectedFill({{0, 64}, {0, 63}});
        QCOMPARE(fillWidths(), expected);
        // The bar is shown before the status line and the pointer change; from then on both
        // show the load.
        for (std::size_t i = 1; i < fills_.size(); ++i) {
            const Moment& m = fills_[i];
            QCOMPARE(m.status, kLoadingSetStatus);
            QVERIFY(m.busy);
            QVERIFY(m.barShown);
            QCOMPARE(m.title, kStartTitle);
        }
        // Every entry written once, in patch order, while the bar shows.
        QCOMPARE(entryWrites_.size(), std::size_t{64});
        for (int p = 0; p < kSetPatches; ++p) {
            const Moment& m = entryWrites_[static_cast<std::size_t>(p)];
            QCOMPARE(m.bank * 8 + m.slot, p);
            QCOMPARE(m.entry, QString::fromStdString(NameOf(3, p)));
            QCOMPARE(m.status, kLoadingSetStatus);
            QVERIFY(m.busy && m.barShown);
        }
        QCOMPARE(window_->library().curPatch(), 0);
    }

    // Another program rewrites the set file in place while the window reads it, when the fill
    // shows 20 patches: before the walk has read the last messages, so a load that went on
    // reading would mix the two sets. Rewritten once, the load starts again and shows the new
    // set whole; rewritten again on the second pass, it gives up with the load message.
    void setRewrittenWhileReadIsNeverMixed_data() {
        QTest::addColumn<int>("rewrites");
        QTest::newRow("rewritten once") << 1;
        QTest::newRow("rewritten on every pass") << 10;
    }
    void setRewrittenWhileReadIsNeverMixed() {
        QFETCH(int, rewrites);
        loadSet("start.syx", NamedSet(4));
        const QString file = workFile("moving.syx");
        QVERIFY(WriteBytes(file, SetDump(NamedSet(5))));
        // Times long past, so that the first rewrite shows however coarse the clock is; each
        // later one makes the file longer.
        const timespec past[2] = {{946684800, 0}, {946684800, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), past, 0), 0);
        WindowState expected = Capture(*window_);
        int done = 0;
        QByteArray written;
        onFill_ = [&](int width) {
            if (width != PixelsFromUnits(ProgressUnits(20)) || done == rewrites) return;
            ++done;
            fx::DumpLayout layout = fx::SetFileLayout();
            layout.extraMessages = static_cast<std::size_t>(done - 1);
            written = ToBytes(fx::SysExDump(NamedSet(5 + done), layout));
            const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CLOEXEC);
            const bool ok =
                fd >= 0 && ::pwrite(fd, written.constData(), written.size(), 0) == written.size() &&
                ::ftruncate(fd, written.size()) == 0;
            if (fd >= 0) ::close(fd);
            if (!ok) done = rewrites = -1;  // reported below
        };

        run("mnuFileLoadSet", Pick("moving.syx"));
        onFill_ = nullptr;
        QVERIFY2(rewrites >= 0, "the file could not be rewritten");
        const PatchLibrary& lib = window_->library();
        auto holds = [&lib](const SetStream& set) {
            for (int p = 0; p < kSetPatches; ++p) {
                if (!std::equal(set.begin() + p * kPatchBytes, set.begin() + (p + 1) * kPatchBytes,
                                lib.patch(p).Data.begin()))
                    return false;
            }
            return true;
        };
        QVERIFY2(holds(NamedSet(4)) || holds(NamedSet(5)) || holds(NamedSet(6)),
                 "the patches are a mix of sets");
        if (rewrites == 1) {
            QVERIFY(boxes_.empty());
            verifySet(NamedSet(6), 6);
            QCOMPARE(window_->windowTitle(), "Bankwright - " + file);
        } else {
            QCOMPARE(done, 2);
            QCOMPARE(boxes_.size(), std::size_t{1});
            QCOMPARE(boxes_[0].text, kLoadSetErrorMessage);
            expected.status = kReadyStatus;
            expected.fileName = file;
            QCOMPARE(Difference(expected, Capture(*window_)), QString());
        }
        QCOMPARE(RestProblem(*window_), QString());
        QCOMPARE(ReadBytes(file), written);
    }

    void setRoundTripThroughMenus() {
        const SetStream set = NamedSet(1);
        loadSet("first.syx", set);

        // Saved into a folder opened with a double click.
        Seen seen = run("mnuFileSaveSet", SaveAs("saved.syx", {"banks"}));
        QVERIFY(seen.shown && !seen.loadDialog && seen.modalOverOwner);
        QCOMPARE(seen.caption, kSaveSetItem);
        QVERIFY(boxes_.empty());
        const QString saved = workFile("banks/saved.syx");
        QCOMPARE(chosen().fileName(), saved);
        QCOMPARE(window_->windowTitle(), saved);
        QCOMPARE(window_->statusText(), kReadyStatus);
        QCOMPARE(RestProblem(*window_), QString());
        verifySet(set, 1);  // the save changes no patch
        QVERIFY(entryWrites_.empty());

        const std::vector<std::uint8_t> bytes = ToByteVector(ReadBytes(saved));
        QCOMPARE(bytes.size(), std::size_t{29792});
        const std::vector<std::uint8_t> header{0xF0, 0x41, 0x00, 0x14, 0x12, 0x02, 0x00, 0x00};
        QVERIFY(std::equal(header.begin(), header.end(), bytes.begin()));
        QCOMPARE(bytes[8], set[0]);
        QCOMPARE(bytes[1870], set[4 * kPatchBytes]);  // first data byte of the 8th message
        // The 65th message at 03-00-00, the last at 03-5E-00, its F7h the last byte.
        QCOMPARE(bytes[266 * 64 + 5], 0x03);
        QCOMPARE(bytes[266 * 64 + 6], 0x00);
        QCOMPARE(bytes[266 * 111 + 5], 0x03);
        QCOMPARE(bytes[266 * 111 + 6], 0x5E);
        QCOMPARE(bytes.back(), 0xF7);
        const std::string diff = fx::Mismatch(bytes, SetDump(set));
        QVERIFY2(diff.empty(), diff.c_str());

        // One fill step per patch completed, 0 to 64, with the new title and status shown.
        QCOMPARE(fillWidths(), ExpectedFill({{0, 64}}));
        QCOMPARE(fills_[0].status, kSavingSetStatus);  // the pointer follows the bar
        for (std::size_t i = 1; i < fills_.size(); ++i) {
            const Moment& m = fills_[i];
            QCOMPARE(m.status, kSavingSetStatus);
            QCOMPARE(m.title, saved);
            QVERIFY(m.busy && m.barShown);
        }

        // Another set over it, then the saved file back through the same folder.
        loadSet("other.syx", NamedSet(2));
        verifySet(NamedSet(2), 2);
        seen = run("mnuFileLoadSet", Pick("saved.syx", {"banks"}));
        QVERIFY(seen.shown);
        QVERIFY(boxes_.empty());
        verifySet(set, 1);
        QCOMPARE(window_->windowTitle(), "Bankwright - " + saved);
        QCOMPARE(window_->statusText(), kReadyStatus);
        QCOMPARE(RestProblem(*window_), QString());
    }

    // A Bulk Dump's reverb types stay with its set: saved back as the instrument's own Bulk Dump
    // (byte for byte when it was one), through Load Patch, Save Patch, the clipboard commands and
    // a failed load, with the progress still counting the 64 patches.
    void bulkDumpIsSavedWhole_data() {
        QTest::addColumn<QByteArray>("file");
        const SetStream set = NamedSet(3);
        const auto reverb = fx::SampleReverb(4);
        auto device = fx::SetFileLayout();
        device.device = 0x10;
        device.dataPerMessage = 200;
        std::vector<std::uint8_t> data(set.begin(), set.end());
        data.insert(data.end(), reverb.begin(), reverb.end());
        QTest::newRow("the instrument's own") << ToBytes(fx::BulkDump(set, reverb));
        QTest::newRow("device 10h, 200 bytes a message, real-time bytes")
            << ToBytes(fx::WithRealTime(fx::SysExDump(data, device), 7));
    }
    void bulkDumpIsSavedWhole() {
        QFETCH(QByteArray, file);
        const SetStream set = NamedSet(3);
        const auto reverb = fx::SampleReverb(4);
        QVERIFY(WriteBytes(workFile("bulk.syx"), file));
        run("mnuFileLoadSet", Pick("bulk.syx"));
        QVERIFY(boxes_.empty());
        verifySet(set, 3);

        run("mnuFileSaveSet", SaveAs("again.syx"));
        QVERIFY(boxes_.empty());
        std::vector<std::uint8_t> saved = ToByteVector(ReadBytes(workFile("again.syx")));
        QCOMPARE(saved.size(), kBulkDumpFileBytes);
        std::string diff = fx::Mismatch(saved, fx::BulkDump(set, reverb));
        QVERIFY2(diff.empty(), diff.c_str());
        QCOMPARE(fillWidths(), ExpectedFill({{0, 64}}));
        QCOMPARE(RestProblem(*window_), QString());

        // What changes patches but loads no set keeps the reverb types.
        ClickEntry(*window_, 1, 2);
        TriggerCommand(*window_, "mnuEditCopyPatch");
        ClickEntry(*window_, 6, 0);
        TriggerCommand(*window_, "mnuEditPastePatch");
        TriggerCommand(*window_, "mnuEditCopyBank");
        ClickEntry(*window_, 7, 3);
        TriggerCommand(*window_, "mnuEditPasteBank");
        run("mnuFileSavePatch", SaveAs("one.syx"));
        QVERIFY(WriteBytes(workFile("other.syx"), PatchDump(fx::SamplePatch(8))));
        ClickEntry(*window_, 0, 5);
        run("mnuFileLoadPatch", Pick("other.syx"));
        QVERIFY(WriteBytes(workFile("bad.syx"), fx::TruncatedTo(SetDump(NamedSet(6)), 9000)));
        run("mnuFileLoadSet", Pick("bad.syx"));
        QCOMPARE(boxes_.size(), std::size_t{1});
        QCOMPARE(boxes_[0].text, kLoadSetErrorMessage);

        run("mnuFileSaveSet", SaveAs("after.syx"));
        QVERIFY(boxes_.empty());
        const SetStream changed = window_->library().setStream();
        QVERIFY(changed != set);
        saved = ToByteVector(ReadBytes(workFile("after.syx")));
        diff = fx::Mismatch(saved, fx::BulkDump(changed, reverb));
        QVERIFY2(diff.empty(), diff.c_str());
    }

    // A set loaded from any other file than a whole Bulk Dump drops the reverb types the set
    // held: its patches load as ever and save alone.
    void otherSetDropsTheReverbTypes_data() {
        QTest::addColumn<QByteArray>("file");
        const SetStream set = NamedSet(2);
        const auto bulk = fx::BulkDump(set, fx::SampleReverb(9));
        auto elsewhere = fx::SetFileLayout();
        elsewhere.extraMessages = 24;  // 6,144 bytes more, from 01-60-00 on
        elsewhere.firstAddress = 0;
        QTest::newRow("a set file") << ToBytes(SetDump(set));
        QTest::newRow("a raw set") << ToBytes(fx::RawDump(set, 6016));
        QTest::newRow("a Bulk Dump cut in its reverb area")
            << ToBytes(fx::TruncatedTo(bulk, kSetFileBytes + 266 * 10 + 100));
        QTest::newRow("data going on from another address")
            << ToBytes(fx::SysExDump(set, elsewhere));
    }
    void otherSetDropsTheReverbTypes() {
        QFETCH(QByteArray, file);
        QVERIFY(WriteBytes(workFile("bulk.syx"), fx::BulkDump(NamedSet(1), fx::SampleReverb(1))));
        run("mnuFileLoadSet", Pick("bulk.syx"));
        QVERIFY(WriteBytes(workFile("set.syx"), file));
        run("mnuFileLoadSet", Pick("set.syx"));
        QVERIFY(boxes_.empty());
        verifySet(NamedSet(2), 2);

        run("mnuFileSaveSet", SaveAs("again.syx"));
        QVERIFY(boxes_.empty());
        const std::vector<std::uint8_t> saved = ToByteVector(ReadBytes(workFile("again.syx")));
        QCOMPARE(saved.size(), std::size_t{29792});
        const std::string diff = fx::Mismatch(saved, SetDump(NamedSet(2)));
        QVERIFY2(diff.empty(), diff.c_str());
    }

    void patchRoundTripIntoAnotherSlot() {
        // Right after start every patch is zeros: checksums 00h and 7Eh.
        run("mnuFileSavePatch", SaveAs("zero.syx"));
        QVERIFY(boxes_.empty());
        const std::vector<std::uint8_t> zero = ToByteVector(ReadBytes(workFile("zero.syx")));
        QCOMPARE(zero.size(), std::size_t{468});
        QCOMPARE(zero[264], 0x00);
        QCOMPARE(zero[466], 0x7E);
        QCOMPARE(window_->windowTitle(), kStartTitle);

        const SetStream set = NamedSet(0);
        loadSet("set.syx", set);
        ClickEntry(*window_, 2, 3);
        QCOMPARE(window_->library().curPatch(), 19);
        const WindowState before = Capture(*window_);
        const QString selectedText = window_->statusText();
        QCOMPARE(selectedText, QString::fromStdString(NameOf(0, 19)));

        Seen seen = run("mnuFileSavePatch", SaveAs("one.syx"));
        QCOMPARE(seen.caption, kSavePatchItem);
        QVERIFY(!seen.loadDialog && seen.modalOverOwner);
        QVERIFY(boxes_.empty());
        const PatchData patch = fx::PatchOf(set, 19);
        const std::vector<std::uint8_t> bytes = ToByteVector(ReadBytes(workFile("one.syx")));
        QCOMPARE(bytes.size(), std::size_t{468});
        const std::vector<std::uint8_t> head1{0xF0, 0x41, 0x00, 0x14, 0x12, 0x00, 0x00, 0x00};
        const std::vector<std::uint8_t> head2{0xF0, 0x41, 0x00, 0x14, 0x12, 0x00, 0x02, 0x00};
        QVERIFY(std::equal(head1.begin(), head1.end(), bytes.begin()));
        QVERIFY(std::equal(head2.begin(), head2.end(), bytes.begin() + 266));
        QVERIFY(std::equal(patch.begin(), patch.begin() + 256, bytes.begin() + 8));
        QVERIFY(std::equal(patch.begin() + 256, patch.end(), bytes.begin() + 274));
        QCOMPARE(bytes[264], ChecksumOf(std::span(bytes).subspan(5, 3 + 256)));
        QCOMPARE(bytes[265], 0xF7);
        QCOMPARE(bytes[466], ChecksumOf(std::span(bytes).subspan(266 + 5, 3 + 192)));
        QCOMPARE(bytes[467], 0xF7);
        QVERIFY2(fx::Mismatch(bytes, PatchDump(patch)).empty(), "not the single-patch layout");
        // Save Patch touches neither the title, nor the status line, nor the patches.
        WindowState afterSave = before;
        afterSave.fileName = workFile("one.syx");
        QCOMPARE(Difference(afterSave, Capture(*window_)), QString());
        QVERIFY(fills_.empty());
        QCOMPARE(RestProblem(*window_), QString());

        ClickEntry(*window_, 6, 0);
        QCOMPARE(window_->library().curPatch(), 48);
        WindowState expected = Capture(*window_);
        seen = run("mnuFileLoadPatch", Pick("one.syx"));
        QCOMPARE(seen.caption, kLoadPatchItem);
        QVERIFY(seen.loadDialog && seen.modalOverOwner);
        QVERIFY(boxes_.empty());

        const Patch& source = window_->library().patch(19);
        const Patch& target = window_->library().patch(48);
        QVERIFY(std::equal(source.Data.begin(), source.Data.begin() + kPatchBytes,
                           target.Data.begin()));
        QCOMPARE(target.name(), source.name());
        // Only the selected patch's entry was written, once, with the decoded name.
        QCOMPARE(entryWrites_.size(), std::size_t{1});
        QCOMPARE(entryWrites_[0].bank, 6);
        QCOMPARE(entryWrites_[0].slot, 0);
        QCOMPARE(entryWrites_[0].entry, QString::fromStdString(NameOf(0, 19)));
        QCOMPARE(entryWrites_[0].status, kReadyStatus);  // not a raw file
        expected.patches[48] = target;
        expected.entries[6][0] = entry(19);
        expectLoadedFrom(expected, "one.syx");
        QCOMPARE(Difference(expected, Capture(*window_)), QString());
        QVERIFY(fills_.empty());
        QCOMPARE(RestProblem(*window_), QString());
    }

    // A keyboard user browses File1 and loads the file chosen, and none on the way: Tab in
    // (the first file current, nothing selected), Down three times, which only moves (the first
    // Down selects the first file), then Return loads the third file.
    void browsingByKeysLoadsOnlyTheChosenFile() {
        const PatchData patches[] = {fx::SamplePatch(1), fx::SamplePatch(2), fx::SamplePatch(3),
                                     fx::SamplePatch(4)};
        const char* names[] = {"a-first.syx", "b-second.syx", "c-third.syx", "d-fourth.syx"};
        for (int i = 0; i < 4; ++i)
            QVERIFY(WriteBytes(workFile(QLatin1String(names[i])), PatchDump(patches[i])));
        ClickEntry(*window_, 3, 2);
        const WindowState before = Capture(*window_);
        QStringList selected;
        const Seen seen = run("mnuFileLoadPatch", AnswerBy([&](QDialog* d) {
                                  QVERIFY(QTest::qWaitForWindowActive(d));
                                  QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
                                  for (int down = 0; down < 3; ++down) {
                                      QTest::keyClick(d->focusWidget(), Qt::Key_Down);
                                      QVERIFY(d->isVisible());
                                      selected << FileListOf(d)->fileName();
                                  }
                                  QCOMPARE(chosen().fileName(), QString());
                                  QCOMPARE(Difference(before, Capture(*window_)), QString());
                                  QTest::keyClick(d->focusWidget(), Qt::Key_Return);
                              }));
        QVERIFY(seen.shown == 1 && boxes_.empty());
        QCOMPARE(selected, QStringList({"a-first.syx", "b-second.syx", "c-third.syx"}));
        QCOMPARE(chosen().fileName(), workFile("c-third.syx"));
        QVERIFY(std::equal(patches[2].begin(), patches[2].end(),
                           window_->library().patch(26).Data.begin()));
        QCOMPARE(window_->library().curPatch(), 26);
        QCOMPARE(window_->title(), workFile("c-third.syx"));
    }

    // A double click on a file, as other file dialogs want it, chooses it with the first click;
    // the rest of it lands on the bank list under the dialog once the dialog is gone and the
    // load has run. Within the desktop's double-click interval of the choice, by the events'
    // own times, it is no click there: the patch goes where the user chose, and the next command
    // does too.
    void doubleClickOnAFileLeavesTheWindowAlone_data() {
        QTest::addColumn<int>("after");  // milliseconds from the choice to the next press
        QTest::addColumn<bool>("clicks");
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QTest::newRow("second click of the double click") << 90 << false;
        QTest::newRow("at the choice's own time") << 0 << false;
        QTest::newRow("at the end of the interval") << interval - 1 << false;
        QTest::newRow("a click of its own later") << interval * 2 << true;
    }
    void doubleClickOnAFileLeavesTheWindowAlone() {
        QFETCH(int, after);
        QFETCH(bool, clicks);
        const PatchData data = fx::SamplePatch(4);
        QVERIFY(WriteBytes(workFile("one.syx"), PatchDump(data)));
        ClickEntry(*window_, 2, 3);
        QCOMPARE(window_->library().curPatch(), 19);

        // Far from the clock QTest stamps its own events with.
        const unsigned long choice = 1ul << 30;
        const Seen seen =
            run("mnuFileLoadPatch",
                AnswerBy([choice](QDialog* d) { QVERIFY(ClickFileAt(d, "one.syx", choice)); }));
        QVERIFY(seen.shown && boxes_.empty());
        QVERIFY(std::equal(data.begin(), data.end(), window_->library().patch(19).Data.begin()));
        const WindowState loaded = Capture(*window_);

        SecondClickOnEntry(*window_, 5, 6, choice + static_cast<unsigned long>(after));
        if (clicks) {
            QCOMPARE(window_->library().curPatch(), 46);
            QCOMPARE(window_->selectedEntry(5), 6);
        } else {
            QCOMPARE(Difference(loaded, Capture(*window_)), QString());
            // The press and its release are gone: the next click is a click.
            ClickEntry(*window_, 6, 1);
            QCOMPARE(window_->library().curPatch(), 49);
        }
    }

    // Files as they come from the instrument, MIDI tools and sequencers: Load Patch Set takes
    // from each exactly the set the plain dump holds, with the same progress, and Save Patch Set
    // then writes the patches alone, whatever else the file held, but for a Bulk Dump's reverb
    // types (see bulkDumpIsSavedWhole).
    void setCapturesLoadAsTheirDumps_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("saved");
        const SetStream set = NamedSet(8);
        const std::vector<std::uint8_t> dump = SetDump(set);
        const QByteArray patchesAlone = ToBytes(dump);
        const QByteArray bulk = ToBytes(fx::BulkDump(set, fx::SampleReverb(5)));
        auto leading = fx::GsReset();
        for (const auto& m : {fx::GmSystemOn(), fx::IdentityReply()})
            leading.insert(leading.end(), m.begin(), m.end());
        auto between = fx::OtherMakerMessage();
        const auto dataless = fx::DatalessMessages(1);
        between.insert(between.end(), dataless.begin(), dataless.end());
        QTest::newRow("Bulk Dump, reverb types after the patches") << bulk << bulk;
        QTest::newRow("handshake transfer")
            << ToBytes(fx::HandshakeCapture(set, fx::SetFileLayout())) << patchesAlone;
        QTest::newRow("GS reset, GM System On and identity reply first")
            << ToBytes(fx::InsertedAt(dump, 0, leading)) << patchesAlone;
        QTest::newRow("another maker's message and a data-less DT1 between two")
            << ToBytes(fx::InsertedAt(dump, 266, between)) << patchesAlone;
        QTest::newRow("cut right after its last data byte")
            << ToBytes(fx::TruncatedTo(dump, dump.size() - 2)) << patchesAlone;
    }
    void setCapturesLoadAsTheirDumps() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, saved);
        const SetStream set = NamedSet(8);
        QVERIFY(WriteBytes(workFile("capture.syx"), file));

        run("mnuFileLoadSet", Pick("capture.syx"));
        QVERIFY(boxes_.empty());
        verifySet(set, 8);
        QCOMPARE(fillWidths(), ExpectedFill({{0, 64}, {0, 63}}));
        QCOMPARE(window_->windowTitle(), "Bankwright - " + workFile("capture.syx"));
        QCOMPARE(window_->statusText(), kReadyStatus);
        QCOMPARE(RestProblem(*window_), QString());

        run("mnuFileSaveSet", SaveAs("saved.syx"));
        QVERIFY(boxes_.empty());
        const std::string diff =
            fx::Mismatch(ToByteVector(ReadBytes(workFile("saved.syx"))), ToByteVector(saved));
        QVERIFY2(diff.empty(), diff.c_str());
    }

    // The instrument's handshake transfer of one patch (WSD at 00-00-00 for 448 bytes, DAT
    // messages of 256 and 192, EOD), and the same after what sequencers put first: Load Patch
    // takes the patch as from the plain file.
    void patchCapturesLoadAsTheirDumps_data() {
        QTest::addColumn<QByteArray>("file");
        const PatchData patch = fx::PatchOf(NamedSet(9), 13);
        const auto handshake = fx::HandshakeCapture(patch, fx::PatchFileLayout());
        QTest::newRow("handshake transfer") << ToBytes(handshake);
        QTest::newRow("GS reset first") << ToBytes(fx::InsertedAt(handshake, 0, fx::GsReset()));
        QTest::newRow("GM System On first")
            << ToBytes(fx::InsertedAt(PatchDump(patch), 0, fx::GmSystemOn()));
    }
    void patchCapturesLoadAsTheirDumps() {
        QFETCH(QByteArray, file);
        const PatchData patch = fx::PatchOf(NamedSet(9), 13);
        QVERIFY(WriteBytes(workFile("one.syx"), file));
        ClickEntry(*window_, 4, 2);
        WindowState expected = Capture(*window_);

        run("mnuFileLoadPatch", Pick("one.syx"));
        QVERIFY(boxes_.empty());
        const Patch& loaded = window_->library().patch(34);
        QVERIFY(std::equal(patch.begin(), patch.end(), loaded.Data.begin()));
        QCOMPARE(entry(34), QString::fromStdString(NameOf(9, 13)));
        QCOMPARE(entryWrites_.size(), std::size_t{1});
        QCOMPARE(entryWrites_[0].status, kReadyStatus);  // not a raw file
        expected.patches[34] = loaded;
        expected.entries[4][2] = entry(34);
        expectLoadedFrom(expected, "one.syx");
        QCOMPARE(Difference(expected, Capture(*window_)), QString());
        QCOMPARE(RestProblem(*window_), QString());
    }

    void rawPatchLoad_data() {
        QTest::addColumn<int>("extraBytes");
        QTest::newRow("448 bytes") << 0;
        QTest::newRow("longer file, the rest unread") << 100;
    }
    void rawPatchLoad() {
        QFETCH(int, extraBytes);
        PatchData data = fx::SamplePatch(9);
        data[0] = 0x10;  // not F0h: raw
        QVERIFY(WriteBytes(workFile("raw.p50"),
                           fx::RawDump(data, static_cast<std::size_t>(extraBytes))));
        ClickEntry(*window_, 7, 7);
        bw::testing::EditPatch(window_->library(), 63).Data[448] = 0x33;
        WindowState expected = Capture(*window_);

        run("mnuFileLoadPatch", Pick("raw.p50"));
        QVERIFY(boxes_.empty());
        const Patch& patch = window_->library().patch(63);
        QVERIFY(std::equal(data.begin(), data.end(), patch.Data.begin()));
        QCOMPARE(patch.Data[448], 0x33);
        QCOMPARE(patch.name(), Padded("Patch 9"));
        QCOMPARE(entryWrites_.size(), std::size_t{1});
        QCOMPARE(entryWrites_[0].status, kRawStatus);
        expected.patches[63] = patch;
        expected.entries[7][7] = QString::fromStdString(DecodePatchName(patch.Data));
        expectLoadedFrom(expected, "raw.p50");
        QCOMPARE(Difference(expected, Capture(*window_)), QString());
        QCOMPARE(RestProblem(*window_), QString());
    }

    void failedLoadChangesNothing_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        auto bytes = [](const std::vector<std::uint8_t>& v) { return ToBytes(v); };
        const SetStream other = NamedSet(7);
        const std::vector<std::uint8_t> patch = PatchDump(fx::PatchOf(other, 5));
        QTest::newRow("set: truncated dump")
            << true << bytes(fx::TruncatedTo(SetDump(other), 20000)) << kLoadSetErrorMessage;
        QTest::newRow("set: truncated raw file")
            << true << bytes(fx::TruncatedTo(fx::RawDump(other), 10000)) << kLoadSetErrorMessage;
        QTest::newRow("set: byte 9 F7h")
            << true << bytes(fx::WithByte(SetDump(other), 8, 0xF7)) << kLoadSetErrorMessage;
        QTest::newRow("set: empty file") << true << QByteArray() << kLoadSetErrorMessage;
        QTest::newRow("patch: byte 9 F7h")
            << false << bytes(fx::WithByte(patch, 8, 0xF7)) << kLoadPatchErrorMessage;
        QTest::newRow("patch: truncated dump")
            << false << bytes(fx::TruncatedTo(patch, 300)) << kLoadPatchErrorMessage;
        // Misread captures: refused instead of loaded shifted.
        const std::vector<std::uint8_t> outside{0x00};
        const std::vector<std::uint8_t> noChecksum{0xF0, 0x41, 0x00, 0x14, 0x12,
                                                   0x00, 0x00, 0x00, 0xF7};
        auto noisyGs = fx::GsReset();
        noisyGs[6] = 0x90;
        const auto setCapture = fx::HandshakeCapture(other, fx::SetFileLayout());
        const auto patchCapture =
            fx::HandshakeCapture(fx::PatchOf(other, 5), fx::PatchFileLayout());
        const std::size_t beforeLast = 6 + 3;  // the EOD, the F7h, the checksum, the last byte
        QTest::newRow("set: a byte outside any message")
            << true << bytes(fx::InsertedAt(SetDump(other), 266, outside)) << kLoadSetErrorMessage;
        QTest::newRow("set: a status byte inside a message stepped over")
            << true << bytes(fx::InsertedAt(SetDump(other), 0, noisyGs)) << kLoadSetErrorMessage;
        QTest::newRow("set: a data message whose F7h stands at offset 8")
            << true << bytes(fx::InsertedAt(SetDump(other), 266, noChecksum))
            << kLoadSetErrorMessage;
        QTest::newRow("set: capture cut before its last data byte")
            << true << bytes(fx::TruncatedTo(setCapture, setCapture.size() - beforeLast))
            << kLoadSetErrorMessage;
        QTest::newRow("patch: a byte outside any message")
            << false << bytes(fx::InsertedAt(patch, 266, outside)) << kLoadPatchErrorMessage;
        QTest::newRow("patch: capture cut before its last data byte")
            << false << bytes(fx::TruncatedTo(patchCapture, patchCapture.size() - beforeLast))
            << kLoadPatchErrorMessage;
    }
    void failedLoadChangesNothing() {
        QFETCH(bool, set);
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        loadSet("good.syx", NamedSet(4));
        ClickEntry(*window_, 1, 2);
        QVERIFY(WriteBytes(workFile("bad.syx"), file));
        WindowState expected = Capture(*window_);

        run(set ? "mnuFileLoadSet" : "mnuFileLoadPatch", Pick("bad.syx"));
        QCOMPARE(boxes_.size(), std::size_t{1});
        QCOMPARE(boxes_[0].title, kApplicationTitle);
        QCOMPARE(boxes_[0].text, message);
        if (set) {
            // The box comes first; the window is put back to rest after it.
            QVERIFY(boxes_[0].at.busy && boxes_[0].at.barShown);
            QCOMPARE(boxes_[0].at.status, kLoadingSetStatus);
        }
        QVERIFY(entryWrites_.empty());
        expected.status = kReadyStatus;
        expected.fileName = workFile("bad.syx");
        QCOMPARE(Difference(expected, Capture(*window_)),
                 QString());  // data, names, entries, title, selection
        QCOMPARE(RestProblem(*window_), QString());
        QCOMPARE(ReadBytes(workFile("bad.syx")), file);
    }

    void failedSaveCreatesNoFile_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<bool>("retype");
        QTest::addColumn<QString>("name");
        for (const bool set : {false, true}) {
            const char* command = set ? "set" : "patch";
            QTest::addRow("%s: name box left at *.syx", command) << set << false << "*.syx";
            QTest::addRow("%s: empty name box", command) << set << true << "";
            QTest::addRow("%s: question mark", command) << set << true << "take?.syx";
            QTest::addRow("%s: star in a name", command) << set << true << "a*b.syx";
            QTest::addRow("%s: a folder", command) << set << true << "sub.syx";
            QTest::addRow("%s: under a regular file", command) << set << true << "good.syx/x.syx";
            QTest::addRow("%s: missing folder", command) << set << true << "nowhere/x.syx";
        }
    }
    void failedSaveCreatesNoFile() {
        QFETCH(bool, set);
        QFETCH(bool, retype);
        QFETCH(QString, name);
        loadSet("good.syx", NamedSet(5));
        ClickEntry(*window_, 3, 1);
        WindowState expected = Capture(*window_);
        const QMap<QString, QByteArray> files = Tree(workPath());

        run(set ? "mnuFileSaveSet" : "mnuFileSavePatch",
            retype ? SaveAs(name) : SaveWithNameBoxAsItIs());
        QCOMPARE(chosen().fileName(), workFile(name));
        QCOMPARE(boxes_.size(), std::size_t{1});
        QCOMPARE(boxes_[0].title, kApplicationTitle);
        QCOMPARE(boxes_[0].text, set ? kSaveSetErrorMessage : kSavePatchErrorMessage);
        QVERIFY(boxes_[0].at.busy);
        QCOMPARE(boxes_[0].at.barShown, set);
        QCOMPARE(Tree(workPath()), files);
        expected.fileName = workFile(name);
        if (set) {
            // The set save shows the path it was given before it fails.
            expected.title = expected.windowTitle = workFile(name);
            expected.status = kReadyStatus;
        }
        QCOMPARE(Difference(expected, Capture(*window_)), QString());
        QCOMPARE(RestProblem(*window_), QString());
    }

    void eightBitDataIsNotSaved() {
        // A raw file may carry bytes of 80h and above; System Exclusive cannot.
        PatchData data{};
        for (int i = 0; i < kPatchBytes; ++i) data[i] = static_cast<std::uint8_t>(0x80 + i % 0x70);
        QVERIFY(WriteBytes(workFile("high.d50"), fx::RawDump(data)));
        const std::vector<std::uint8_t> old = PatchDump(fx::SamplePatch(1));
        QVERIFY(WriteBytes(workFile("target.syx"), old));
        ClickEntry(*window_, 4, 4);
        run("mnuFileLoadPatch", Pick("high.d50"));
        QVERIFY(boxes_.empty());
        QVERIFY(std::equal(data.begin(), data.end(), window_->library().patch(36).Data.begin()));
        const WindowState loaded = Capture(*window_);

        // Onto an existing file, its name taken from a click in File1.
        run("mnuFileSavePatch", SaveOver("target.syx"));
        QCOMPARE(chosen().fileName(), workFile("target.syx"));
        QCOMPARE(boxes_.size(), std::size_t{1});
        QCOMPARE(boxes_[0].text, kSavePatchErrorMessage);
        QCOMPARE(boxes_[0].title, kApplicationTitle);
        QCOMPARE(ToByteVector(ReadBytes(workFile("target.syx"))), old);
        WindowState expected = loaded;
        expected.fileName = workFile("target.syx");
        QCOMPARE(Difference(expected, Capture(*window_)), QString());
        QCOMPARE(RestProblem(*window_), QString());

        run("mnuFileSaveSet", SaveOver("target.syx"));
        QCOMPARE(boxes_.size(), std::size_t{1});
        QCOMPARE(boxes_[0].text, kSaveSetErrorMessage);
        QCOMPARE(boxes_[0].title, kApplicationTitle);
        QCOMPARE(ToByteVector(ReadBytes(workFile("target.syx"))), old);
        expected.title = expected.windowTitle = workFile("target.syx");
        expected.status = kReadyStatus;
        QCOMPARE(Difference(expected, Capture(*window_)), QString());
        QCOMPARE(RestProblem(*window_), QString());
        QCOMPARE(QDir(workPath()).entryList(QDir::Files), QStringList({"high.d50", "target.syx"}));
    }

    void closingTheDialogCancels_data() {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("load");
        QTest::newRow("Load Patch") << QByteArray("mnuFileLoadPatch") << true;
        QTest::newRow("Save Patch") << QByteArray("mnuFileSavePatch") << false;
        QTest::newRow("Load Patch Set") << QByteArray("mnuFileLoadSet") << true;
        QTest::newRow("Save Patch Set") << QByteArray("mnuFileSaveSet") << false;
    }
    void closingTheDialogCancels() {
        QFETCH(QByteArray, item);
        QFETCH(bool, load);
        loadSet("chosen.syx", NamedSet(6));
        // The file chosen last now holds another set: a load that went on would read it, a
        // save that went on would replace it.
        QVERIFY(WriteBytes(workFile("chosen.syx"), SetDump(NamedSet(8))));
        ClickEntry(*window_, 5, 6);
        const WindowState before = Capture(*window_);
        const QMap<QString, QByteArray> files = Tree(workPath());

        const Seen seen = run(item.constData(), load ? CloseFromFrame({"banks"})
                                                     : CloseFromFrame({"banks"}, "new.syx"));
        QVERIFY(seen.shown);
        QCOMPARE(seen.loadDialog, load);
        QVERIFY(boxes_.empty());
        QVERIFY(fills_.empty());
        QVERIFY(entryWrites_.empty());
        QCOMPARE(Difference(before, Capture(*window_)),
                 QString());  // FileName, title and status line too
        QCOMPARE(Tree(workPath()), files);
        QCOMPARE(RestProblem(*window_), QString());
    }

    void firstDialogClosedAtOnceDoesNothing() {
        const WindowState before = Capture(*window_);
        run("mnuFileLoadSet", CloseFromFrame());
        run("mnuFileLoadPatch", CloseFromFrame());
        QVERIFY(boxes_.empty());
        QCOMPARE(chosen().fileName(), QString());
        QCOMPARE(Difference(before, Capture(*window_)), QString());
        QCOMPARE(RestProblem(*window_), QString());
    }
};

QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
