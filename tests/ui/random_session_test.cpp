// A long seeded session of user actions through the real window: clicks and keys in the bank
// lists, every menu command but Exit, the file dialogs answered with good files, bad files,
// odd names and closes. A model of what each action must do (the 64 patches, both clipboards,
// selection, title, status, messages and every file in the session's folder) is compared with
// the window after each action, together with what must always hold: eight entries in every
// list, each showing its patch's Name, at most one list selected, CurPatch in 0..63, the window at
// rest, and every file either as it was or a complete dump of what was saved into it.
//
// BANKWRIGHT_SESSION_SEED picks the seed (default 20240611), BANKWRIGHT_SESSION_ACTIONS the
// length. Printing runs against a print server that does not exist, so it always reports that
// there is no printer: no page is ever printed.

#include <QAction>
#include <QElapsedTimer>
#include <QListWidget>
#include <QtTest>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>

#include "core/patch_names.h"
#include "files/access/file_access.h"
#include "support/codecs/dump_fixtures.h"
#include "support/core/library_access.h"
#include "support/files/file_bytes.h"
#include "support/ui/gui_test_fixture.h"
#include "support/ui/window_driver.h"
#include "ui/common/user_texts.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/message_box.h"
#include "ui/main_window/window_files.h"

using namespace bw;
using namespace bw::testing;

namespace {

constexpr std::uint32_t kDefaultSeed = 20240611;
constexpr int kDefaultActions = 20000;

int EnvInt(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariable(name).toInt(&ok);
    return ok ? value : fallback;
}

using Name = std::array<char, kNameWidth>;

Name Padded(const std::string& text) {
    Name name;
    name.fill(' ');
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), kNameWidth), name.begin());
    return name;
}

// What a list entry shows of a Name: the text up to its first zero character.
QString Shown(const Name& name) {
    const auto end = std::find(name.begin(), name.end(), '\0');
    return QString::fromLatin1(name.data(), end - name.begin());
}

bool SevenBit(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; });
}

struct ModelPatch {
    PatchData data{};
    Name name{};
    QString entry;
};

// What a file in the session's folder holds and what each load makes of it.
struct ModelFile {
    std::optional<QByteArray> bytes;  // nothing: absent
    bool folder = false;
    std::optional<PatchData> asPatch;  // nothing: Load Patch fails on it
    std::optional<SetStream> asSet;    // nothing: Load Patch Set fails on it
};

struct Box {
    QString title;
    QString text;
};

}  // namespace

class RandomSessionTest : public GuiTestFixture {
    Q_OBJECT

  private:
    std::unique_ptr<MainWindow> window_;
    std::mt19937 rng_;

    // The model.
    std::array<ModelPatch, kSetPatches> patches_;
    PatchData clipPatch_{};
    std::array<ModelPatch, kSlots> clipBank_;
    // A paste is unavailable, and does nothing, until its copy has run.
    bool patchCopied_ = false;
    bool bankCopied_ = false;
    int curPatch_ = 0;
    std::array<int, kBanks> selected_{};  // -1: none
    QString title_ = texts::kStartTitle;
    QString status_ = texts::kReadyStatus;
    QString saveText_ = texts::kInitialSaveName;  // the save dialog's name box
    std::map<QString, ModelFile> files_;

    // What the current action expects and did.
    std::vector<Box> expectedBoxes_;
    std::optional<QString> expectedCaption_;           // the dialog it shows, if any
    std::optional<std::pair<QString, bool>> written_;  // file a save must have written; set?
    QStringList listedFiles_;                          // the dialog's file list as shown
    QStringList expectedListing_;                      // and what it should have listed
    QString problem_;                                  // what went wrong inside the action

    std::map<QString, int> tally_;  // how often each kind of action and outcome came up

    int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
    bool chance(int percent) { return pick(100) < percent; }

    // --- the session's folder ---

    void addFile(const QString& name, const std::vector<std::uint8_t>& bytes,
                 std::optional<PatchData> asPatch, std::optional<SetStream> asSet) {
        ModelFile f;
        f.bytes = ToBytes(bytes);
        f.asPatch = asPatch;
        f.asSet = asSet;
        QVERIFY(WriteBytes(workFile(name), *f.bytes));
        files_[name] = f;
    }

    void makeFiles() {
        using namespace fixtures;
        auto set = [](int seed) { return SampleSet(seed); };
        const auto sysex = [](const SetStream& s, fixtures::DumpLayout layout) {
            return SysExDump(s, layout);
        };
        DumpLayout device = SetFileLayout();
        device.device = 0x10;
        device.dataPerMessage = 128;
        device.wrongChecksums = true;
        DumpLayout longer = SetFileLayout();
        longer.extraMessages = 3;

        addFile("set-a.syx", sysex(set(1000), SetFileLayout()), PatchOf(set(1000), 0), set(1000));
        addFile("set-b.d50", sysex(set(2000), device), PatchOf(set(2000), 0), set(2000));
        addFile("SET-C.SYX", RawDump(set(3000), 100), PatchOf(set(3000), 0), set(3000));
        addFile("set-d.p50", sysex(set(4000), longer), PatchOf(set(4000), 0), set(4000));
        addFile(QString::fromUtf8("Klänge Nr 2.syx"), sysex(set(5000), SetFileLayout()),
                PatchOf(set(5000), 0), set(5000));
        addFile("patch-a.syx", SysExDump(SamplePatch(500), PatchFileLayout()), SamplePatch(500),
                std::nullopt);
        addFile("patch-b.d50", RawDump(SamplePatch(600)), SamplePatch(600), std::nullopt);

        // Raw data of 80h and above: it loads, and then no save can carry it.
        SetStream high = set(6000);
        for (auto& b : high) b |= 0x80;
        high[0] = 0x81;  // not F0h, so read as raw
        addFile("high-set.syx", RawDump(high), PatchOf(high, 0), high);
        addFile("high-patch.syx", RawDump(PatchOf(high, 0)), PatchOf(high, 0), std::nullopt);

        // Files no load accepts, or only the single-patch load.
        const std::vector<std::uint8_t> own = SysExDump(set(7000), SetFileLayout());
        addFile("empty.syx", {}, std::nullopt, std::nullopt);
        addFile("cut-header.syx", TruncatedTo(own, 5), std::nullopt, std::nullopt);
        addFile("cut-data.syx", TruncatedTo(own, 15000), PatchOf(set(7000), 0), std::nullopt);
        addFile("cut-last.syx", TruncatedTo(own, DataOffset(kSetBytes - 1)), PatchOf(set(7000), 0),
                std::nullopt);
        addFile("byte9-f7.syx", WithByte(own, 8, 0xF7), std::nullopt, std::nullopt);
        addFile("raw-short.p50", TruncatedTo(RawDump(set(8000)), 300), std::nullopt, std::nullopt);
        addFile("only-f7.syx", std::vector<std::uint8_t>(300, 0xF7), std::nullopt, std::nullopt);

        // A folder named like a dump: the dialogs do not list it, a save onto it fails.
        QVERIFY(QDir(workPath()).mkdir("folder.syx"));
        ModelFile folder;
        folder.folder = true;
        files_["folder.syx"] = folder;
    }

    // The files the dialogs list: regular files matching the pattern, in name order.
    QStringList listable() const {
        QStringList names;
        for (const auto& [name, f] : files_) {
            if (f.folder || !f.bytes) continue;
            const QString lower = name.toLower();
            if (lower.endsWith(".syx") || lower.endsWith(".d50") || lower.endsWith(".p50"))
                names << name;
        }
        return names;
    }

    static QStringList sorted(QStringList names) {
        std::sort(names.begin(), names.end());
        return names;
    }

    // --- the model's steps ---

    void select(int bank) {
        for (int b = 0; b < kBanks; ++b) {
            if (b == bank) continue;
            selected_[b] = -1;
        }
        const int s = selected_[bank];
        if (s < 0) return;
        curPatch_ = bank * kSlots + s;
        status_ = patches_[curPatch_].entry;
    }

    void nameFromData(int p) {
        const std::string decoded = DecodePatchName(patches_[p].data);
        patches_[p].name = Padded(decoded);
        patches_[p].entry =
            QString::fromLatin1(decoded.data(), static_cast<qsizetype>(decoded.size()));
    }

    // --- actions ---

    QString clickEntry() {
        int b = pick(kBanks);
        int s = pick(kSlots);
        const bool ctrl = chance(10);
        if (ctrl && chance(60)) {
            // Most Ctrl clicks go to the selected entry, which clears it.
            for (int i = 0; i < kBanks; ++i) {
                if (selected_[i] >= 0) {
                    b = i;
                    s = selected_[i];
                }
            }
        }
        if (ctrl && selected_[b] == s) {
            selected_[b] = -1;  // a Ctrl click on the selected entry clears it
            ++tally_["click that clears the selection"];
        } else {
            ++tally_["click that selects"];
            selected_[b] = s;
        }
        select(b);
        ClickEntry(*window_, b, s, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        return QStringLiteral("%1click List1(%2) entry %3").arg(ctrl ? "Ctrl+" : "").arg(b).arg(s);
    }

    QString pressKey() {
        const int b = pick(kBanks);
        const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End};
        const char* names[] = {"Down", "Up", "Home", "End"};
        const int k = pick(4);
        // Where the keys move from is the list's current row, which the toolkit also sets when a
        // list first takes the focus; it is not always the selected one.
        const int cur = BankListOf(*window_, b)->currentRow();
        int next = 0;  // with no current entry, every move goes to the first
        const bool arrow = keys[k] == Qt::Key_Down || keys[k] == Qt::Key_Up;
        if (arrow && selected_[b] < 0) {
            // With nothing selected an arrow selects the current entry instead of moving past it.
            next = std::max(cur, 0);
            ++tally_["first arrow that selects the current entry"];
            selected_[b] = next;
            select(b);
            QTest::keyClick(BankListOf(*window_, b), keys[k]);
            return QStringLiteral("key %1 in List1(%2)").arg(names[k]).arg(b);
        }
        if (cur >= 0) {
            switch (keys[k]) {
                case Qt::Key_Down:
                    next = std::min(cur + 1, kSlots - 1);
                    break;
                case Qt::Key_Up:
                    next = std::max(cur - 1, 0);
                    break;
                case Qt::Key_Home:
                    next = 0;
                    break;
                default:
                    next = kSlots - 1;
                    break;
            }
        }
        // A key that moves nothing selects nothing and is no click.
        ++tally_[next != cur ? "key that selects" : "key that moves nothing"];
        if (next != cur) {
            selected_[b] = next;
            select(b);
        }
        QTest::keyClick(BankListOf(*window_, b), keys[k]);
        return QStringLiteral("key %1 in List1(%2)").arg(names[k]).arg(b);
    }

    QString editCommand() {
        const int bank = curPatch_ / kSlots;
        ++tally_["Edit menu command"];
        switch (pick(4)) {
            case 0:
                clipPatch_ = patches_[curPatch_].data;
                patchCopied_ = true;
                TriggerCommand(*window_, "mnuEditCopyPatch");
                return "Copy Patch";
            case 1:
                if (patchCopied_) {
                    patches_[curPatch_].data = clipPatch_;
                    nameFromData(curPatch_);
                }
                TriggerCommand(*window_, "mnuEditPastePatch");
                return "Paste Patch";
            case 2:
                for (int k = 0; k < kSlots; ++k) clipBank_[k] = patches_[bank * kSlots + k];
                bankCopied_ = true;
                TriggerCommand(*window_, "mnuEditCopyBank");
                return "Copy Bank";
            default:
                for (int k = 0; bankCopied_ && k < kSlots; ++k) {
                    ModelPatch& p = patches_[bank * kSlots + k];
                    p.data = clipBank_[k].data;
                    p.name = clipBank_[k].name;
                    p.entry = Shown(p.name);  // all 20 characters, trailing spaces included
                }
                TriggerCommand(*window_, "mnuEditPasteBank");
                return "Paste Bank";
        }
    }

    // Runs a file command whose dialog gets `answer`, noting what the dialog showed.
    void runFileCommand(const char* action, const QString& caption, const Answer& answer) {
        expectedCaption_ = caption;
        expectedListing_ = listable();
        const Seen shown = TriggerCommand(*window_, action, answer);
        listedFiles_ = shown.files;
        if (!shown.problem.isEmpty()) problem_ = "dialog: " + shown.problem;
        if (shown.shown != 1)
            problem_ = QStringLiteral("the dialog was shown %1 times").arg(shown.shown);
        if (shown.caption != caption) problem_ = "dialog caption " + shown.caption;
    }

    // A close or Esc; true when the dialog is answered that way.
    bool closes(Answer& answer, int percent) {
        if (!chance(percent)) return false;
        answer = chance(60) ? CloseFromFrame() : PressEscape();
        return true;
    }

    QString load(bool set) {
        const char* action = set ? "mnuFileLoadSet" : "mnuFileLoadPatch";
        const QString caption = set ? texts::kLoadSetItem : texts::kLoadPatchItem;
        Answer answer;
        if (closes(answer, 20)) {
            ++tally_[caption + ", dialog closed"];
            runFileCommand(action, caption, answer);
            return caption + ", dialog closed";
        }
        const QStringList names = listable();
        const QString name = names[pick(static_cast<int>(names.size()))];
        answer = Pick(name);
        const ModelFile& f = files_[name];
        const QString full = workFile(name);
        status_ = texts::kReadyStatus;
        if (set && f.asSet) {
            for (int p = 0; p < kSetPatches; ++p) {
                std::copy_n(f.asSet->begin() + p * kPatchBytes, kPatchBytes,
                            patches_[p].data.begin());
                nameFromData(p);
            }
            title_ = texts::kLoadedSetTitlePrefix + full;
        } else if (!set && f.asPatch) {
            patches_[curPatch_].data = *f.asPatch;
            nameFromData(curPatch_);
            title_ = full;
        } else {
            expectedBoxes_.push_back(
                {texts::kApplicationTitle,
                 set ? texts::kLoadSetErrorMessage : texts::kLoadPatchErrorMessage});
        }
        ++tally_[caption + (expectedBoxes_.empty() ? ", loaded" : ", refused")];
        runFileCommand(action, caption, answer);
        return caption + " " + name;
    }

    QString save(bool set) {
        const char* action = set ? "mnuFileSaveSet" : "mnuFileSavePatch";
        const QString caption = set ? texts::kSaveSetItem : texts::kSavePatchItem;
        Answer answer;
        if (closes(answer, 12)) {
            saveText_ = texts::kInitialSaveName;  // the next dialog starts afresh
            ++tally_[caption + ", dialog closed"];
            runFileCommand(action, caption, answer);
            return caption + ", dialog closed";
        }
        static const char* const typed[] = {"out-1.syx", "out-2.syx", "Out 3.D50",
                                            "out-4.p50", "notes",     "*.syx",
                                            "",          "a?.syx",    "folder.syx"};
        const int way = pick(10);
        if (way < 5) {
            answer = SaveAs(QString::fromLatin1(typed[pick(std::size(typed))]));
            saveText_ = *answer.name;
        } else if (way < 8) {
            // Onto a file that some load takes; the bad files stay for the loads.
            QStringList names;
            for (const QString& n : listable()) {
                if (files_[n].asPatch) names << n;
            }
            answer = Pick(names[pick(static_cast<int>(names.size()))]);
            saveText_ = answer.file;
        } else {
            answer = SaveWithNameBoxAsItIs();
        }
        const QString name = saveText_;
        const QString full = workFile(name);
        std::vector<std::uint8_t> data;
        if (set) {
            for (const ModelPatch& p : patches_)
                data.insert(data.end(), p.data.begin(), p.data.end());
            title_ = full;
            status_ = texts::kReadyStatus;
        } else {
            data.assign(patches_[curPatch_].data.begin(), patches_[curPatch_].data.end());
        }
        const bool nameOk = !name.isEmpty() && !name.contains('*') && !name.contains('?');
        const auto existing = files_.find(name);
        const bool folder = existing != files_.end() && existing->second.folder;
        if (nameOk && !folder && SevenBit(data)) {
            written_ = std::make_pair(name, set);
        } else {
            expectedBoxes_.push_back(
                {texts::kApplicationTitle,
                 set ? texts::kSaveSetErrorMessage : texts::kSavePatchErrorMessage});
        }
        ++tally_[caption + (expectedBoxes_.empty() ? ", saved" : ", refused")];
        runFileCommand(action, caption, answer);
        return caption + " as \"" + name + "\"";
    }

    QString otherCommand() {
        ++tally_["Print Set Names, About or Options"];
        switch (pick(4)) {
            case 0:
                expectedBoxes_.push_back({texts::kApplicationTitle, texts::kNoPrinterMessage});
                TriggerCommand(*window_, "mnuFilePrint");
                return "Print Set Names";
            case 1:
            case 2:
                expectedBoxes_.push_back({texts::kAboutTitle, {}});
                TriggerCommand(*window_, "mnuHelpAbout");
                return "About";
            default:
                TriggerCommand(*window_, "mnuOptions");
                return "Options";
        }
    }

    QString act() {
        const int what = pick(100);
        if (what < 30) return clickEntry();
        if (what < 42) return pressKey();
        if (what < 64) return editCommand();
        if (what < 74) return load(pick(2) == 0);
        if (what < 94) return save(pick(2) == 0);
        return otherCommand();
    }

    // --- checks ---

    // A file a save reported written: a complete dump of what was saved, read back whole.
    QString checkWritten(const QString& name, bool set) {
        const std::optional<QByteArray> bytes = ReadBytes(workFile(name));
        if (!bytes) return name + " was not written";
        // As if left alone a while, so that this load and the window's later ones read it at once.
        if (!SetModifiedMinuteAgo(workFile(name))) return name + " cannot be set back in time";
        const qsizetype size = set ? kSetFileBytes : kPatchFileBytes;
        if (bytes->size() != size)
            return QStringLiteral("%1 has %2 bytes").arg(name).arg(bytes->size());
        if (bytes->front() != '\xF0' || bytes->back() != '\xF7') return name + " is not framed";
        ModelFile f;
        f.bytes = bytes;
        if (set) {
            const SetFileRead read = LoadSetFile(NativePath(workFile(name)));
            SetStream want;
            for (int p = 0; p < kSetPatches; ++p)
                std::copy(patches_[p].data.begin(), patches_[p].data.end(),
                          want.begin() + p * kPatchBytes);
            if (read.error != FileError::None || read.stream != want)
                return name + " does not read back as the saved set";
            f.asSet = want;
            f.asPatch = fixtures::PatchOf(want, 0);
        } else {
            const PatchFileRead read = LoadPatchFile(NativePath(workFile(name)));
            if (read.error != FileError::None || read.data != patches_[curPatch_].data)
                return name + " does not read back as the saved patch";
            f.asPatch = read.data;
        }
        files_[name] = f;
        return {};
    }

    QString checkFiles() {
        QStringList names;
        for (const auto& [name, f] : files_) {
            if (f.folder) {
                if (!QFileInfo(workFile(name)).isDir()) return name + " is no longer a folder";
                names << name;
                continue;
            }
            const std::optional<QByteArray> now = ReadBytes(workFile(name));
            if (now != f.bytes) return name + " changed";
            if (f.bytes) names << name;
        }
        const QStringList onDisk =
            QDir(workPath())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (sorted(onDisk) != sorted(names))
            return "the folder holds " + onDisk.join(", ") + ", not " + names.join(", ");
        return {};
    }

    QString checkWindow(const MessageRecorder& boxes, std::size_t boxesBefore) {
        const PatchLibrary& lib = window_->library();
        if (lib.curPatch() < 0 || lib.curPatch() >= kSetPatches)
            return QStringLiteral("CurPatch %1").arg(lib.curPatch());
        if (lib.curPatch() != curPatch_)
            return QStringLiteral("CurPatch %1, not %2").arg(lib.curPatch()).arg(curPatch_);
        int listsSelected = 0;
        for (int b = 0; b < kBanks; ++b) {
            QListWidget* list = BankListOf(*window_, b);
            if (list->count() != kSlots)
                return QStringLiteral("List1(%1) has %2 entries").arg(b).arg(list->count());
            const int sel = window_->selectedEntry(b);
            if (sel >= 0) ++listsSelected;
            if (sel != selected_[b])
                return QStringLiteral("List1(%1) selects %2, not %3")
                    .arg(b)
                    .arg(sel)
                    .arg(selected_[b]);
            for (int s = 0; s < kSlots; ++s) {
                const int p = b * kSlots + s;
                const QString entry = list->item(s)->text();
                const Patch& patch = lib.patch(p);
                // Always: the entry is the patch's Name, at most without trailing spaces.
                const QString name = Shown(patch.Name);
                if (!name.startsWith(entry) || !name.mid(entry.size()).trimmed().isEmpty())
                    return QStringLiteral("entry %1 \"%2\" does not show Name \"%3\"")
                        .arg(p)
                        .arg(entry, name);
                // Exactly: what the write that made it gave.
                if (entry != patches_[p].entry)
                    return QStringLiteral("entry %1 \"%2\", not \"%3\"")
                        .arg(p)
                        .arg(entry, patches_[p].entry);
                if (patch.Name != patches_[p].name)
                    return QStringLiteral("Name of patch %1").arg(p);
                if (patch.data() != patches_[p].data)
                    return QStringLiteral("data of patch %1").arg(p);
            }
        }
        if (listsSelected > 1) return QStringLiteral("%1 lists selected").arg(listsSelected);
        if (bw::testing::ClipPatchOf(lib).data() != clipPatch_) return "ClipPatch";
        if (ActionOf(*window_, "mnuEditPastePatch")->isEnabled() != patchCopied_)
            return "Paste Patch available before Copy Patch, or not after";
        if (ActionOf(*window_, "mnuEditPasteBank")->isEnabled() != bankCopied_)
            return "Paste Bank available before Copy Bank, or not after";
        const PatchLibrary::BankArray clipBank = bw::testing::ClipBankOf(lib);
        for (int k = 0; k < kSlots; ++k) {
            if (clipBank[k].data() != clipBank_[k].data || clipBank[k].Name != clipBank_[k].name)
                return QStringLiteral("ClipBank(%1)").arg(k);
        }
        if (window_->title() != title_)
            return "title \"" + window_->title() + "\", not \"" + title_ + "\"";
        if (window_->statusText() != status_)
            return "status \"" + window_->statusText() + "\", not \"" + status_ + "\"";
        const QString rest = RestProblem(*window_);
        if (!rest.isEmpty()) return rest;

        if (boxes.boxes.size() - boxesBefore != expectedBoxes_.size())
            return QStringLiteral("%1 message boxes, not %2")
                .arg(boxes.boxes.size() - boxesBefore)
                .arg(expectedBoxes_.size());
        for (std::size_t i = 0; i < expectedBoxes_.size(); ++i) {
            const auto& got = boxes.boxes[boxesBefore + i];
            const Box& want = expectedBoxes_[i];
            if (got.title != want.title || (!want.text.isEmpty() && got.text != want.text) ||
                got.text.isEmpty())
                return "message \"" + got.text + "\" titled \"" + got.title + "\", not \"" +
                       want.text + "\"";
        }
        if (expectedCaption_ && sorted(listedFiles_) != sorted(expectedListing_))
            return "the dialog listed " + listedFiles_.join(", ");
        return {};
    }

  private slots:
    void init() {
        QVERIFY(enterWorkFolder());  // where the dialogs open
        makeFiles();
        window_ = std::make_unique<MainWindow>(TestServices());
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        for (int p = 0; p < kSetPatches; ++p) {
            const std::string placeholder =
                std::to_string(p / kSlots + 1) + "-" + std::to_string(p % kSlots + 1) + " empty";
            patches_[p].name = Padded(placeholder);
            patches_[p].entry = QString::fromStdString(placeholder);
        }
        selected_.fill(-1);
    }

    void cleanup() {
        window_.reset();
        leaveWorkFolder();
    }

    void session() {
        const auto seed =
            static_cast<std::uint32_t>(EnvInt("BANKWRIGHT_SESSION_SEED", kDefaultSeed));
        const int actions = EnvInt("BANKWRIGHT_SESSION_ACTIONS", kDefaultActions);
        rng_.seed(seed);
        MessageRecorder boxes;
        std::deque<QString> recent;
        QElapsedTimer clock;
        clock.start();
        QString problem = checkWindow(boxes, 0);
        for (int i = 0; i < actions && problem.isEmpty(); ++i) {
            expectedBoxes_.clear();
            expectedCaption_.reset();
            written_.reset();
            listedFiles_.clear();
            problem_.clear();
            const std::size_t boxesBefore = boxes.boxes.size();

            recent.push_back(QStringLiteral("%1: ").arg(i) + act());
            if (recent.size() > 12) recent.pop_front();

            problem = problem_;
            if (problem.isEmpty() && written_)
                problem = checkWritten(written_->first, written_->second);
            if (problem.isEmpty()) problem = checkWindow(boxes, boxesBefore);
            if (problem.isEmpty()) problem = checkFiles();
            if (problem.isEmpty() && QTest::currentTestFailed())
                problem = "a check inside the action failed";
        }
        if (!problem.isEmpty()) {
            QStringList log(recent.begin(), recent.end());
            QFAIL(qPrintable(
                QStringLiteral("seed %1 (BANKWRIGHT_SESSION_SEED): %2\nlast actions:\n  %3")
                    .arg(seed)
                    .arg(problem, log.join("\n  "))));
        }
        for (const auto& [what, count] : tally_) qInfo("  %6d  %s", count, qPrintable(what));
        qInfo("seed %u: %d actions in %lld ms", seed, actions,
              static_cast<long long>(clock.elapsed()));
    }
};

int main(int argc, char** argv) {
    // No print server, so that Print Set Names never reaches a real printer.
    qputenv("CUPS_SERVER", "/nonexistent/bankwright-session/cups.sock");
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    QApplication app(argc, argv);
    RandomSessionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "random_session_test.moc"
