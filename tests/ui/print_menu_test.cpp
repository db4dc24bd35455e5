// Print Set Names chosen from the File menu of the real window. With the private CUPS server the
// job's document is read back from its spool (d<job id>-001, Qt's own PDF); with no server at
// all (--no-printer) the command says so and changes nothing.
#include <QApplication>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "cups_spool.h"
#include "file_command_driver.h"
#include "pdf_text.h"
#include "support/codecs/dump_fixtures.h"
#include "support/core/printout_expectations.h"
#include "ui/main_window/message_box.h"

using namespace bw;
using namespace driver;

namespace {

// What printing must leave alone.
struct WindowState {
    QString title;
    QString status;
    QStringList entries;
    std::vector<std::string> names;
    QString fileName;
    bool operator==(const WindowState&) const = default;
};

WindowState StateOf(const MainWindow& form) {
    WindowState s{form.windowTitle(), form.statusText(), {}, {}, ChosenFile::FileName};
    for (int p = 0; p < kSetPatches; ++p) {
        s.entries << QString::fromStdString(form.entryText(p / 8, p % 8));
        s.names.push_back(form.library().patch(p).name());
    }
    return s;
}

// The window in a temporary folder that is the program's current directory.
class WindowFixture {
  public:
    bool start() {
        startDir_ = QDir::currentPath();
        // Short, so the heading's path fits the printed line.
        tmp_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/bwp-XXXXXX");
        if (!tmp_->isValid()) return false;
        work_ = QFileInfo(tmp_->path()).canonicalFilePath();
        if (!QDir::setCurrent(work_)) return false;
        ChosenFile::FileName.clear();
        form = std::make_unique<MainWindow>();
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }
    void stop() {
        FileDialogHook = nullptr;
        form.reset();
        QDir::setCurrent(startDir_);
        tmp_.reset();
    }
    QString path(const QString& name) const { return work_ + "/" + name; }

    std::unique_ptr<MainWindow> form;

  private:
    std::unique_ptr<QTemporaryDir> tmp_;
    QString startDir_;
    QString work_;
};

}  // namespace

class PrintMenuTest : public QObject {
    Q_OBJECT

  private:
    CupsSpool spool_;
    WindowFixture window_;

    // Chooses Print Set Names and returns the lines of the one job it spooled.
    QStringList printFromMenu() {
        const QStringList before = spool_.documents();
        MessageBox::Recorder boxes;
        const WindowState state = StateOf(*window_.form);
        Choose(*window_.form, "mnuFile", "mnuFilePrint");
        for (const auto& box : boxes.boxes) qWarning() << box.title << box.text;
        if (!boxes.boxes.empty()) return {};
        if (!(StateOf(*window_.form) == state)) {
            qWarning() << "printing changed the window";
            return {};
        }
        const QString document = spool_.waitForOneNew(before);
        if (document.isEmpty()) return {};
        QString error;
        const QStringList lines = PrintedLines(document, &error);
        if (!error.isEmpty()) qWarning() << error;
        if (PdfPageCount(document) != 1) qWarning() << "not one page:" << document;
        return lines;
    }

  private slots:
    void initTestCase() {
        const QByteArray server = qgetenv("CUPS_SERVER");
        const QByteArray spool = qgetenv("BANKWRIGHT_CUPS_SPOOL");
        QVERIFY2(!server.isEmpty() && !spool.isEmpty(),
                 "CUPS_SERVER and BANKWRIGHT_CUPS_SPOOL must name the private test server");
        spool_ = CupsSpool::FromEnvironment();
        QVERIFY2(spool_.isValid(), spool.constData());
        // No server means no test: a missing printer here is a failure, never a skip.
        QVERIFY2(!QPrinterInfo::defaultPrinter().isNull(),
                 qPrintable("no default printer at CUPS server " + QString::fromLocal8Bit(server)));
    }
    void init() { QVERIFY(window_.start()); }
    void cleanup() { window_.stop(); }

    void rightAfterStart() {
        const QStringList lines = printFromMenu();
        QCOMPARE(lines, AsReadBack(ExpectedPrintout("", PlaceholderNames())));
        QCOMPARE(lines.size(), 34);
    }

    void afterASetLoadThroughTheMenu() {
        std::vector<std::string> decoded(64);
        for (int p = 0; p < 64; ++p) decoded[p] = "Tone " + std::to_string(p);
        decoded[0] = "Fantasia Strings 1";
        decoded[31] = "";
        decoded[63] = "Digital Native-Bel";
        WriteBytes(window_.path("Mixed Bank.syx"),
                   fixtures::SysExDump(StreamNamed(decoded), fixtures::SetFileLayout()));
        MessageBox::Recorder boxes;
        QVERIFY(RunCommand(*window_.form, "mnuFileLoadSet", Pick("Mixed Bank.syx")).shown);
        QVERIFY(boxes.boxes.empty());
        QCOMPARE(window_.form->entryText(7, 7), std::string("Digital Native-Bel"));

        std::vector<std::string> names;
        for (const std::string& name : decoded) names.push_back(Padded(name));
        const QStringList lines = printFromMenu();
        QCOMPARE(lines,
                 AsReadBack(ExpectedPrintout(window_.path("Mixed Bank.syx").toStdString(), names)));
        QCOMPARE(lines.size(), 34);
    }
};

class PrintMenuNoPrinterTest : public QObject {
    Q_OBJECT

  private:
    WindowFixture window_;

  private slots:
    void init() { QVERIFY(window_.start()); }
    void cleanup() { window_.stop(); }

    void noPrinterIsReportedAndNothingChanges() {
        QVERIFY2(QPrinterInfo::defaultPrinter().isNull(),
                 "CUPS_SERVER should name a server that does not exist");
        ChosenFile::FileName = window_.path("chosen.syx");
        ClickEntry(*window_.form, 2, 5);
        const WindowState before = StateOf(*window_.form);
        MessageBox::Recorder boxes;
        Choose(*window_.form, "mnuFile", "mnuFilePrint");
        QCOMPARE(boxes.boxes.size(), std::size_t{1});
        QCOMPARE(boxes.boxes[0].text,
                 QStringLiteral("No printer available! Set names not printed."));
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Project1"));
        QVERIFY(StateOf(*window_.form) == before);
        QCOMPARE(window_.form->cursor().shape(), Qt::ArrowCursor);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    if (args.size() > 1 && QByteArray(args[1]) == "--no-printer") {
        args.erase(args.begin() + 1);
        PrintMenuNoPrinterTest test;
        return QTest::qExec(&test, static_cast<int>(args.size()), args.data());
    }
    PrintMenuTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "print_menu_test.moc"
