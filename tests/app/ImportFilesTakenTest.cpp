// The road of the import file itself, through every importer that removes or
// rewrites its file after its commit (the CSV, XML, issue and receipt
// imports; the requisition import in tests/requisitions): a file put at the
// name meanwhile, two imports into one folder, a folder that would not let the
// file go, a kill between the commit and the removal, a link or a pipe at the
// name, UTF-16 without its mark, a read that fails part way, a file still
// being written (grown before the write, after the commit, written to with
// pauses, rewritten in place as it is read), a complete file without a final
// line end, a batch or order continued after the commit, a file renamed over
// its name after the commit, a file that is no import file, a file named as
// the import's own output. Each case shows nothing lost, nothing written
// twice and the clerk told.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "inquiries/ChangeOrderImport.h"
#include "inquiries/CsvOrderImport.h"
#include "inquiries/XmlOrderFile.h"
#include "inventory/IssueImport.h"
#include "inventory/ItemListSheet.h"
#include "inventory/PriceListSheet.h"
#include "platform/core/Errors.h"
#include "platform/core/TextLines.h"
#include "platform/db/FormatSettings.h"
#include "platform/os/OpenedImportFile.h"
#include "platform/ui/ScriptedDialogService.h"
#include "receiving/ReceiptImport.h"
#include "requisitions/ReqImport.h"
#include "tests/inquiries/ImportedOrderRows.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"
#include "tests/support/TestSupport.h"

// Named: the tests of this folder compile as one unit.
namespace importfilestaken {

// When the clerk is asked (or, for the receipt import, which asks nothing,
// after its first receipt), and right after the commit.
struct RunHooks {
    std::function<void()> atQuestion = [] {};
    std::function<void()> committed = [] {};
    // Between the read and the first write (for receipts, which ask nothing,
    // as the run checks that the file can be rewritten).
    std::function<void()> beforeWrite;
    // While the import waits for its file to stand still.
    ImportFileWaiting waiting;
};

// One importer as its window drives it.
struct Importer {
    const char* name;
    const char* extension;
    // A file of one good and one rejected record; n tells runs apart, and
    // the rejected record holds Bad(n).
    QByteArray (*content)(int n);
    // The run; returns the clerk's note beside the usual closing message.
    QString (*run)(const QString& path, const RunHooks& hooks);
    // The documents in the store.
    const char* documents;
    // Where the rejects stay: a file beside, or (empty) the import file itself.
    const char* rejectsFile;
    // For an importer of line records: one more good document, whole; a
    // line of that document its writer adds after the import took it; and
    // whether a document opens with a header line of its own.
    QByteArray (*more)(int n);
    QByteArray (*continued)(int n);
    bool headed;
    // For an importer of line records, a file of three documents in the
    // file's own bytes: a good one carrying good in a text field the store
    // keeps (table.field), a rejected one carrying bad, and a good one but
    // for odd in a text field.
    QByteArray (*withText)(const QByteArray& good, const QByteArray& bad, const QByteArray& odd);
    const char* textTable;
    const char* textField;
};

QByteArray Bad(int n) { return "NOBODY" + QByteArray::number(n); }

// Each case's deliveries are its own: no import makes a second receipt of a
// reference its vendor has one of.
int caseNumber = 0;

QByteArray delivery(const char* letters, int n)
{
    return letters + QByteArray::number(caseNumber) + '-' + QByteArray::number(n);
}

QByteArray csvContent(int n)
{
    return "C,IMP" + QByteArray::number(n) + ",0,Good,ACME,02/03/2026\r\nCI,IMP" + QByteArray::number(n)
        + ",,Line,,,text,,,,,,,2,5,EA,0\r\nC,BADORDER,0,Bad," + Bad(n)
        + ",02/03/2026\r\nCI,BADORDER,,Line,,,text,,,,,,,1,1,EA,0\r\n";
}

QString csvRun(const QString& path, const RunHooks& hooks)
{
    CsvOrderImport import(*QZDM);
    import.Waiting = hooks.waiting;
    import.Check(path);
    if (import.TakenBefore())
        return QStringLiteral("imported before. ") + import.RemoveFile();
    hooks.atQuestion();
    if (hooks.beforeWrite)
        hooks.beforeWrite();
    import.CheckFileCanGo();
    import.KeepRejects();
    import.Write();
    hooks.committed();
    return import.RemoveFile();
}

QByteArray xmlContent(int n)
{
    return "<?xml version=\"1.0\"?><QzExport><order><Hsupplier>ACME</Hsupplier><orderdetail><Drevqtyordered>"
        + QByteArray::number(n) + "</Drevqtyordered></orderdetail></order><order><Hponumber>BAD</Hponumber><Hsupplier>"
        + Bad(n) + "</Hsupplier></order></QzExport>";
}

QString xmlRun(const QString& path, const RunHooks& hooks)
{
    XmlOrderImport import(*QZDM);
    import.Check(path);
    if (import.OrderCount() == 0 && import.TakenBefore() > 0)
        return QStringLiteral("imported before. ") + import.RemoveWrittenOrders();
    hooks.atQuestion();
    if (hooks.beforeWrite)
        hooks.beforeWrite();
    import.Write();
    hooks.committed();
    return import.RemoveWrittenOrders();
}

QByteArray issueContent(int n)
{
    return "I,Batch " + QByteArray::number(n) + ",,\nIL,MAIN,CEMENT-94,10,BAG,Cement,1,,,,,,,,\nIL," + Bad(n)
        + ",CEMENT-94,10,BAG,Cement,1,,,,,,,,\n";
}

QString issueRun(const QString& path, const RunHooks& hooks)
{
    inventory::IssueImport import(*QZDM);
    import.Committed = hooks.committed;
    import.Waiting = hooks.waiting;
    import.Import(path, [&hooks](const inventory::IssueImportCheck&) {
        hooks.atQuestion();
        if (hooks.beforeWrite)
            hooks.beforeWrite();
        return true;
    });
    return import.ClosingNote;
}

QByteArray receiptContent(int n)
{
    return delivery("A", n) + ",ACME,03/02/2026,P-200,1,1,10,,,\r\n" + delivery("B", n) + ","
        + Bad(n) + ",03/02/2026,P-200,1,1,10,,,\r\n";
}

QString receiptRun(const QString& path, const RunHooks& hooks)
{
    ReceiptImport import(*QZDM);
    import.Waiting = hooks.waiting;
    import.ReceiptCommitted = [&hooks](const QString&) {
        hooks.atQuestion();
        hooks.committed();
    };
    if (hooks.beforeWrite)
        OpenedImportFile::ChangeRefusalFault = [&hooks](const QString&) {
            hooks.beforeWrite();
            return QString();
        };
    ReceiptImportOptions options;
    options.fileName = path;
    return import.Run(options).fileNote;
}

QByteArray csvMore(int n)
{
    return "C,IMP9" + QByteArray::number(n) + ",0,Good,ACME,02/03/2026\r\nCI,IMP9" + QByteArray::number(n)
        + ",,Line,,,text,,,,,,,2,5,EA,0\r\n";
}

QByteArray issueMore(int n)
{
    return "I,Batch 9" + QByteArray::number(n) + ",,\nIL,MAIN,CEMENT-94,10,BAG,Cement,1,,,,,,,,\n";
}

QByteArray receiptMore(int n) { return delivery("C9", n) + ",ACME,03/02/2026,P-200,1,1,10,,,\r\n"; }

QByteArray csvContinued(int n)
{
    return "CI,IMP9" + QByteArray::number(n) + ",,Added,,,text,,,,,,,1,5,EA,0\r\n";
}

QByteArray issueContinued(int) { return "IL,MAIN,CEMENT-94,3,BAG,Added,1,,,,,,,,\n"; }

QByteArray receiptContinued(int n)
{
    return delivery("C9", n) + ",ACME,03/02/2026,P-200,1,2,20,,,\r\n";
}

QByteArray csvWithText(const QByteArray& good, const QByteArray& bad, const QByteArray& odd)
{
    return "C,IMPT,0," + good + ",ACME,02/03/2026\r\nCI,IMPT,,Line,,,text,,,,,,,2,5,EA,0\r\nC,BADT,0," + bad + ","
        + Bad(1) + ",02/03/2026\r\nCI,BADT,,Line,,,text,,,,,,,1,1,EA,0\r\nC,ODDT,0,Good,ACME,02/03/2026\r\nCI,ODDT,,Li"
        + odd + "ne,,,text,,,,,,,1,1,EA,0\r\n";
}

QByteArray issueWithText(const QByteArray& good, const QByteArray& bad, const QByteArray& odd)
{
    return "I," + good + ",,\nIL,MAIN,CEMENT-94,10,BAG,Cement,1,,,,,,,,\nIL," + Bad(1) + ",CEMENT-94,10,BAG," + bad
        + ",1,,,,,,,,\nIL,MAIN,CEMENT-94,10,BAG,Ce" + odd + "ment,1,,,,,,,,\n";
}

QByteArray receiptWithText(const QByteArray& good, const QByteArray& bad, const QByteArray& odd)
{
    return good + ",ACME,03/02/2026,P-200,1,1,10,,,\r\n" + bad + "," + Bad(1) + ",03/02/2026,P-200,1,1,10,,,\r\nC" + odd
        + ",ACME,03/02/2026,P-200,1,2,20,,,\r\n";
}

const Importer importers[] = {
    { "CSV orders", "txt", csvContent, csvRun, "poheader", "Rejects.txt", csvMore, csvContinued, true, csvWithText,
        "poheader", "podesc" },
    { "XML orders", "xml", xmlContent, xmlRun, "poheader", "", nullptr, nullptr, false, nullptr, nullptr, nullptr },
    { "issues", "txt", issueContent, issueRun, "icissuesbtch", "IREJECTS.TXT", issueMore, issueContinued,
        true, issueWithText, "icissuesbtch", "description" },
    { "receipts", "csv", receiptContent, receiptRun, "recheader", "", receiptMore, receiptContinued, false,
        receiptWithText, "recheader", "reference" },
};

// The same text, its last line without its line end.
QByteArray withoutFinalLineEnd(QByteArray bytes)
{
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    return bytes;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A writer still at it: the same file, longer.
void appendToFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(bytes);
}

// A new export landing at the name: a new file renamed over it.
void replaceFile(const QString& path, const QByteArray& bytes)
{
    writeFile(path + QStringLiteral(".new"), bytes);
    ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(), QFile::encodeName(path).constData()),
        0);
}

// Everything the folder holds, every file's bytes one after the other.
QByteArray folderContent(const QString& folder)
{
    QByteArray all;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        all += contentOf(QDir(folder).filePath(name));
    return all;
}

class ImportFilesTakenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFormat = FormatSettings::ShortDateFormat();
        FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy"));
        savedTax = TaxInUse();
        SetTaxInUse(false);
        // A committed order the receipt import receives on.
        receipttests::appendRow("poheader",
            { { "ponumber", "P-200" }, { "supplier", "ACME" }, { "potype", "1" }, { "postatus", 2 },
                { "committed", true }, { "porevisedamt", 300.0 }, { "stocklocation", "MAIN" } });
        receipttests::appendRow("podetail",
            { { "ponumber", "P-200" }, { "polineno", 9201 }, { "poline", 1 }, { "job", "JOB" },
                { "unitofmeasure", "EA" }, { "conversionfactor", 1.0 }, { "revqtyordered", 20.0 },
                { "unitsinsum", 20.0 }, { "revextendedvalue", 200.0 }, { "unitrate", 10.0 },
                { "glaccount", "51000" } });
    }
    void TearDown() override
    {
        OpenedImportFile::ChangeRefusalFault = {};
        OpenedImportFile::ReadCall = {};
        OpenedImportFile::QuietPeriod = {};
        OpenedImportFile::TimeKept = {};
        FormatSettings::SetShortDateFormat(savedFormat);
        SetTaxInUse(savedTax);
    }
    // The documents of the importer's kind written since the case began.
    int written(const Importer& importer) const
    {
        return importtest::RowCount(importer.documents) - before.value(QLatin1String(importer.documents));
    }
    void startCase(const Importer& importer)
    {
        before[QLatin1String(importer.documents)] = importtest::RowCount(importer.documents);
        folder = testsupport::freshDir(QStringLiteral("import"));
        ++caseNumber;
    }
    QString file(const Importer& importer, const char* stem = "export") const
    {
        return QDir(folder).filePath(QLatin1String(stem) + u'.' + QLatin1String(importer.extension));
    }
    // Which workstation held a flag a killed child left: this process's own session.
    static void freeFlagsOfKilledRun()
    {
        for (const int flag : { int(PostingFlag::ImportInventory), int(PostingFlag::ImportReceipts) })
            ReleasePostingFlag(*GFDM, flag);
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QString folder;
    QHash<QString, int> before;
    QString savedFormat;
    bool savedTax = false;
};

// A new export put at the name after the commit (for receipts, after the
// first receipt): the file read is imported, the new one is left whole, the
// run's rejects are kept, and the clerk is told the file was left. Put there
// while the clerk is asked, before anything is written, it is refused as
// still being written and nothing goes in.
TEST_F(ImportFilesTakenTest, AFileReplacedDuringTheRunIsLeftAndNothingIsLost)
{
    for (const bool beforeTheWrite : { false, true }) {
        for (const Importer& importer : importers) {
            SCOPED_TRACE(beforeTheWrite ? "before the write" : "after the commit");
            startCase(importer);
            const QString path = file(importer);
            writeFile(path, importer.content(1));
            const QByteArray newExport = importer.content(2);
            RunHooks hooks;
            const bool receipts = QLatin1String(importer.name) == QLatin1String("receipts");
            (beforeTheWrite && !receipts ? hooks.atQuestion : hooks.committed) = [&] { replaceFile(path, newExport); };
            if (beforeTheWrite && !receipts) {
                const std::string refusal = testsupport::refusalOf([&] { importer.run(path, hooks); });
                EXPECT_NE(refusal.find("is still being written"), std::string::npos) << importer.name << refusal;
                EXPECT_EQ(written(importer), 0) << importer.name;
                EXPECT_EQ(contentOf(path), newExport) << importer.name;
                freeFlagsOfKilledRun();
                continue;
            }
            const QString note = importer.run(path, hooks);
            EXPECT_EQ(written(importer), 1) << importer.name;
            EXPECT_EQ(contentOf(path), newExport) << importer.name;
            EXPECT_TRUE(note.contains(QStringLiteral("was changed or replaced"))) << importer.name << note.toStdString();
            // The first file's rejected record is still somewhere beside the new one.
            const QByteArray beside = folderContent(folder).replace(newExport, "");
            EXPECT_TRUE(beside.contains(Bad(1))) << importer.name;
        }
    }
}

// Two files imported one after the other into one folder: each one's
// rejected record is kept.
TEST_F(ImportFilesTakenTest, TwoImportsIntoOneFolderKeepBothRejects)
{
    for (const Importer& importer : importers) {
        startCase(importer);
        for (const int n : { 1, 2 }) {
            const QString path = file(importer, n == 1 ? "first" : "second");
            writeFile(path, importer.content(n));
            EXPECT_EQ(importer.run(path, {}), QString()) << importer.name;
        }
        EXPECT_EQ(written(importer), 2) << importer.name;
        const QByteArray all = folderContent(folder);
        EXPECT_EQ(all.count(Bad(1)), 1) << importer.name << all.toStdString();
        EXPECT_EQ(all.count(Bad(2)), 1) << importer.name << all.toStdString();
        if (*importer.rejectsFile != '\0') {
            const QByteArray rejects = contentOf(QDir(folder).filePath(QLatin1String(importer.rejectsFile)));
            EXPECT_EQ(rejects.count("Rejects of first."), 1) << importer.name;
            EXPECT_EQ(rejects.count("Rejects of second."), 1) << importer.name;
        }
    }
}

// A folder that would not let the file be removed or rewritten (a full disk,
// a read-only folder: the tests run as a user who writes anywhere, so the
// folder's answer is given): refused, naming the file, before anything is
// written; the file stays as it was.
TEST_F(ImportFilesTakenTest, AFileThatCouldNotGoIsRefusedBeforeAnythingIsWritten)
{
    OpenedImportFile::ChangeRefusalFault = [](const QString&) { return QStringLiteral("No space left on device"); };
    for (const Importer& importer : importers) {
        startCase(importer);
        const QString path = file(importer);
        writeFile(path, importer.content(1));
        const std::string refusal = testsupport::refusalOf([&] { importer.run(path, {}); });
        EXPECT_NE(refusal.find(QDir::toNativeSeparators(path).toStdString()), std::string::npos)
            << importer.name << refusal;
        EXPECT_NE(refusal.find("No space left on device"), std::string::npos) << importer.name << refusal;
        EXPECT_EQ(written(importer), 0) << importer.name;
        EXPECT_EQ(contentOf(path), importer.content(1)) << importer.name;
        freeFlagsOfKilledRun();
    }
}

// A run killed right after its commit, before the file is removed or
// rewritten: the rerun writes nothing again, finishes with the file, and
// tells the clerk; the rejects are there once.
TEST_F(ImportFilesTakenTest, ARunKilledAfterItsCommitIsFinishedByTheRerun)
{
    for (const Importer& importer : importers) {
        startCase(importer);
        const QString path = file(importer);
        writeFile(path, importer.content(1));
        const int status = testsupport::statusOfKilledChild([&] {
            RunHooks hooks;
            hooks.committed = [] { raise(SIGKILL); };
            importer.run(path, hooks);
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << importer.name << " status " << status;
        freeFlagsOfKilledRun();
        EXPECT_EQ(written(importer), 1) << importer.name;

        const QString note = importer.run(path, {});
        EXPECT_EQ(written(importer), 1) << importer.name;
        EXPECT_EQ(folderContent(folder).count(Bad(1)), 1) << importer.name;
        if (*importer.rejectsFile != '\0') {
            // Taken whole: the file is removed now, and the clerk told why
            // nothing was imported.
            EXPECT_FALSE(QFile::exists(path)) << importer.name;
            EXPECT_TRUE(note.contains(QStringLiteral("imported before"))) << importer.name << note.toStdString();
        } else {
            // Taken document by document: the file keeps only its reject.
            const QByteArray left = contentOf(path);
            EXPECT_FALSE(left.contains("ACME,03/02/2026,P-200") || left.contains("<Hsupplier>ACME"))
                << importer.name << left.toStdString();
            EXPECT_EQ(note, QString()) << importer.name;
        }
    }
}

// UTF-16 without its byte-order mark: refused whole, the file untouched;
// the receipt import names what it met. (An XML file tells its encoding by
// its first characters and is read as it is: its rejected order stays.)
TEST_F(ImportFilesTakenTest, Utf16WithoutItsMarkIsRefusedAndTheFileUntouched)
{
    for (const Importer& importer : importers) {
        startCase(importer);
        const QString path = file(importer);
        const QString text = QString::fromUtf8(importer.content(1));
        const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        writeFile(path, utf16);
        if (QLatin1String(importer.extension) == QLatin1String("xml")) {
            EXPECT_EQ(importer.run(path, {}), QString());
            EXPECT_EQ(written(importer), 1);
            EXPECT_TRUE(contentOf(path).contains(Bad(1))) << contentOf(path).toStdString();
            continue;
        }
        const std::string refusal = testsupport::refusalOf([&] { importer.run(path, {}); });
        EXPECT_FALSE(refusal.empty()) << importer.name;
        EXPECT_EQ(written(importer), 0) << importer.name;
        EXPECT_EQ(contentOf(path), utf16) << importer.name;
        if (QLatin1String(importer.name) == QLatin1String("receipts")) {
            EXPECT_NE(refusal.find("UTF-16 without a byte-order mark"), std::string::npos) << refusal;
        }
        freeFlagsOfKilledRun();
    }
}

// A symbolic link or a named pipe at the import's name: every importer
// refuses it at once, naming it, and writes nothing; the link's target is
// left as it was.
TEST_F(ImportFilesTakenTest, ALinkOrAPipeAtTheNameIsRefusedAtOnce)
{
    const struct {
        const char* name;
        const char* fileName;
        std::function<void(const QString& path)> run;
    } readers[] = {
        { "CSV orders", "export.txt", [](const QString& p) { csvRun(p, {}); } },
        { "XML orders", "export.xml", [](const QString& p) { xmlRun(p, {}); } },
        { "issues", "export.txt", [](const QString& p) { issueRun(p, {}); } },
        { "receipts", "export.csv", [](const QString& p) { receiptRun(p, {}); } },
        { "requisition", "takeoff.xls", [](const QString& p) { ReadRequisitionWorkbook(p); } },
        { "price list", "prices.xls", [](const QString& p) { inventory::ImportPriceList(QZDM->KQDATA, p, false, {}); } },
        { "item list", "items.xls", [](const QString& p) { inventory::ImportItemList(QZDM->KQDATA, p, {}, {}); } },
        { "change orders", "changes.xls", [](const QString& p) { TImportCOsDM(*QZDM).OpenSourceFile(p); } },
    };
    for (const auto& reader : readers) {
        for (const bool pipe : { false, true }) {
            folder = testsupport::freshDir(QStringLiteral("import"));
            const QString path = QDir(folder).filePath(QLatin1String(reader.fileName));
            const QString target = QDir(folder).filePath(QStringLiteral("elsewhere"));
            writeFile(target, csvContent(1));
            if (pipe)
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            else
                ASSERT_TRUE(QFile::link(target, path));
            const int orders = importtest::RowCount("poheader");
            const std::string refusal = testsupport::refusalOf([&] { reader.run(path); });
            EXPECT_NE(refusal.find(pipe ? "not a regular file" : "symbolic link"), std::string::npos)
                << reader.name << (pipe ? " pipe: " : " link: ") << refusal;
            EXPECT_NE(refusal.find(QDir::toNativeSeparators(path).toStdString()), std::string::npos)
                << reader.name << refusal;
            EXPECT_EQ(importtest::RowCount("poheader"), orders) << reader.name;
            EXPECT_EQ(contentOf(target), csvContent(1)) << reader.name;
            freeFlagsOfKilledRun();
        }
    }
}

// A read that fails part way (a share that drops), mid-line or just after a
// line end: refused naming the file and the error, nothing written, the
// file as it was.
TEST_F(ImportFilesTakenTest, AReadThatFailsPartWayIsRefusedWhole)
{
    for (const Importer& importer : importers) {
        const QByteArray content = importer.content(1);
        for (const qsizetype failAfter : { content.size() / 2, content.indexOf('\n') + 1 }) {
            startCase(importer);
            const QString path = file(importer);
            writeFile(path, content);
            qsizetype done = 0;
            OpenedImportFile::ReadCall = [&done, failAfter](int descriptor, void* buffer, size_t size) -> ssize_t {
                if (done >= failAfter) {
                    errno = EIO;
                    return -1;
                }
                const ssize_t got = ::read(descriptor, buffer, std::min(size, size_t(failAfter - done)));
                done += got;
                return got;
            };
            const std::string refusal = testsupport::refusalOf([&] { importer.run(path, {}); });
            OpenedImportFile::ReadCall = {};
            EXPECT_NE(refusal.find(QDir::toNativeSeparators(path).toStdString()), std::string::npos)
                << importer.name << refusal;
            EXPECT_NE(refusal.find(std::strerror(EIO)), std::string::npos) << importer.name << refusal;
            EXPECT_EQ(written(importer), 0) << importer.name << " after " << failAfter;
            EXPECT_EQ(contentOf(path), content) << importer.name;
            freeFlagsOfKilledRun();
        }
    }
}

// A file that grew between the read and the first write: refused as still
// being written before anything is written, the file kept whole; the run
// once it is complete takes all of it once.
TEST_F(ImportFilesTakenTest, AFileGrownBeforeTheWriteIsRefusedUntilItIsComplete)
{
    for (const Importer& importer : importers) {
        if (importer.more == nullptr)
            continue;
        startCase(importer);
        const QString path = file(importer);
        writeFile(path, importer.content(1));
        RunHooks hooks;
        hooks.beforeWrite = [&] { appendToFile(path, importer.more(1)); };
        const std::string refusal = testsupport::refusalOf([&] { importer.run(path, hooks); });
        OpenedImportFile::ChangeRefusalFault = {};
        EXPECT_NE(refusal.find("is still being written: import it again when it is complete"), std::string::npos)
            << importer.name << refusal;
        EXPECT_EQ(written(importer), 0) << importer.name;
        EXPECT_EQ(contentOf(path), importer.content(1) + importer.more(1)) << importer.name;
        freeFlagsOfKilledRun();
        importer.run(path, {});
        EXPECT_EQ(written(importer), 2) << importer.name;
    }
}

// A file that grows after the commit: the clerk is told the truth, and the
// rerun takes only the document added. Nothing goes in twice.
TEST_F(ImportFilesTakenTest, AFileGrownAfterTheCommitIsTakenInPartsEachOnce)
{
    for (const Importer& importer : importers) {
        if (importer.more == nullptr)
            continue;
        startCase(importer);
        const QString path = file(importer);
        const QByteArray more = importer.more(1);
        writeFile(path, importer.content(1));
        RunHooks hooks;
        bool grown = false;
        hooks.committed = [&] {
            if (!std::exchange(grown, true))
                appendToFile(path, more);
        };
        const QString note = importer.run(path, hooks);
        EXPECT_EQ(written(importer), 1) << importer.name;
        EXPECT_TRUE(note.contains(QStringLiteral("was changed or replaced")))
            << importer.name << note.toStdString();
        EXPECT_TRUE(contentOf(path).endsWith(more)) << importer.name;

        importer.run(path, {});
        EXPECT_EQ(written(importer), 2) << importer.name;
        if (*importer.rejectsFile != '\0') {
            EXPECT_FALSE(QFile::exists(path)) << importer.name;
        }
        // The rejects the file was to keep went beside it, and only there.
        const QByteArray all = folderContent(folder);
        EXPECT_EQ(all.count(Bad(1)), 1) << importer.name << all.toStdString();
    }
}

// A complete file whose last line has no line end (a hand edit, many an
// exporter), with and without a byte-order mark: once it has stood
// unchanged for the quiet period its last line is a record like any other.
// Older than that, it is taken at once; younger, the import waits for it,
// showing how long, and then takes it whole; written to all through the
// wait, it is refused as still being written, and taken whole once its
// writer is done. Every document goes in once, the rejected one is kept
// once, and the clerk is told nothing but the truth.
TEST_F(ImportFilesTakenTest, ACompleteFileWithoutAFinalLineEndIsTakenWhole)
{
    using std::chrono::milliseconds;
    enum class Age { Older, Younger, WrittenThroughTheWait };
    const struct {
        const char* name;
        Age age;
        bool marked;
    } cases[] = {
        { "an hour old", Age::Older, false },
        { "an hour old, with a byte-order mark", Age::Older, true },
        { "a second old", Age::Younger, false },
        { "written to all through the wait", Age::WrittenThroughTheWait, false },
    };
    for (const auto& with : cases) {
        SCOPED_TRACE(with.name);
        // Times scaled down: the file stands older or younger than the quiet
        // period as one an hour or a second old stands to 2 s.
        OpenedImportFile::QuietPeriod = milliseconds(with.age == Age::Younger ? 500 : 200);
        struct Case {
            const Importer& importer;
            QString folder, path;
            QByteArray bytes;
        };
        std::vector<Case> files;
        for (const Importer& importer : importers) {
            if (importer.more == nullptr)
                continue;
            startCase(importer);
            const QString path = file(importer);
            const QByteArray bytes = QByteArray(with.marked ? "\xEF\xBB\xBF" : "") + importer.content(1)
                + withoutFinalLineEnd(importer.more(1));
            writeFile(path, bytes);
            files.push_back({ importer, folder, path, bytes });
        }
        if (with.age == Age::Older)
            std::this_thread::sleep_for(milliseconds(350));
        for (const Case& taken : files) {
            const Importer& importer = taken.importer;
            const QString& path = taken.path;
            folder = taken.folder;
            // A young file is written just before its run.
            if (with.age != Age::Older)
                writeFile(path, taken.bytes);
            int waits = 0;
            RunHooks hooks;
            hooks.waiting = [&](int waited, int longest) {
                ++waits;
                EXPECT_LE(waited, longest) << importer.name;
                // A writer at it again: the same bytes, written anew.
                if (with.age == Age::WrittenThroughTheWait)
                    writeFile(path, taken.bytes);
            };
            QString note;
            if (with.age == Age::WrittenThroughTheWait) {
                const std::string refusal = testsupport::refusalOf([&] { importer.run(path, hooks); });
                EXPECT_NE(refusal.find("is still being written: import it again when it is complete"),
                    std::string::npos)
                    << importer.name << refusal;
                EXPECT_EQ(written(importer), 0) << importer.name;
                EXPECT_EQ(contentOf(path), taken.bytes) << importer.name;
                freeFlagsOfKilledRun();
                note = importer.run(path, {});
            } else {
                note = importer.run(path, hooks);
            }
            // However old the file, the import sees it stand still for itself.
            EXPECT_GT(waits, 0) << importer.name;
            EXPECT_EQ(written(importer), 2) << importer.name;
            EXPECT_EQ(note, QString()) << importer.name;
            if (*importer.rejectsFile != '\0') {
                EXPECT_FALSE(QFile::exists(path)) << importer.name;
            } else {
                EXPECT_FALSE(contentOf(path).contains("ACME,03/02/2026,P-200")) << importer.name;
            }
            EXPECT_EQ(folderContent(folder).count(Bad(1)), 1) << importer.name;
        }
    }
}

// A writer that pauses between whole lines, for less than the quiet period,
// and keeps the file open meanwhile: the import waits until it has stood
// still and takes every line; none goes into a file already removed.
TEST_F(ImportFilesTakenTest, AWriterPausingBetweenLinesLosesNone)
{
    OpenedImportFile::QuietPeriod = std::chrono::milliseconds(300);
    for (const Importer& importer : importers) {
        if (importer.more == nullptr)
            continue;
        startCase(importer);
        const QString path = file(importer);
        QFile writer(path);
        ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
        writer.write(importer.content(1));
        writer.flush();
        int pauses = 0;
        RunHooks hooks;
        hooks.waiting = [&](int, int) {
            if (++pauses <= 3) {
                writer.write(importer.more(pauses));
                writer.flush();
            }
        };
        EXPECT_EQ(importer.run(path, hooks), QString()) << importer.name;
        writer.close();
        EXPECT_EQ(written(importer), 4) << importer.name;
        EXPECT_EQ(folderContent(folder).count(Bad(1)), 1) << importer.name;
    }
}

// A share whose times do not move while a file is written (they move when
// the writer closes it, or never): a writer adding a document every 100 to
// 900 ms, the file kept open, is waited for by what the import itself sees
// change. Every document goes in once; none is written into a file the
// import already removed or rewrote.
TEST_F(ImportFilesTakenTest, AWriterOnAShareWhoseTimesDoNotMoveLosesNone)
{
    using std::chrono::milliseconds;
    OpenedImportFile::QuietPeriod = milliseconds(1500);
    const time_t frozen = ::time(nullptr) - 3600;
    OpenedImportFile::TimeKept = [frozen](struct timespec& time) { time = { frozen, 0 }; };
    const int pauses[] = { 100, 900, 400, 700, 200 };
    struct Written {
        const Importer& importer;
        QString path;
        std::vector<QByteArray> documents;
    };
    std::vector<Written> files;
    for (const Importer& importer : importers) {
        if (importer.more == nullptr)
            continue;
        startCase(importer);
        Written one { importer, file(importer), {} };
        for (int n = 0; n <= int(std::size(pauses)); ++n)
            one.documents.push_back(importer.more(n));
        files.push_back(std::move(one));
    }
    std::vector<std::thread> writers;
    for (const Written& each : files) {
        auto file = std::make_shared<QFile>(each.path);
        ASSERT_TRUE(file->open(QIODevice::WriteOnly));
        file->write(each.documents.front());
        file->flush();
        writers.emplace_back([file, &each, &pauses] {
            for (std::size_t n = 1; n < each.documents.size(); ++n) {
                std::this_thread::sleep_for(milliseconds(pauses[n - 1]));
                file->write(each.documents[n]);
                file->flush();
            }
        });
    }
    for (const Written& each : files) {
        std::string refusal;
        do {
            freeFlagsOfKilledRun();
            refusal = testsupport::refusalOf([&] { each.importer.run(each.path, {}); });
        } while (refusal.find("is still being written") != std::string::npos);
        EXPECT_EQ(refusal, std::string()) << each.importer.name;
    }
    for (std::thread& writer : writers)
        writer.join();
    OpenedImportFile::TimeKept = {};
    for (const Written& each : files)
        EXPECT_EQ(written(each.importer), int(each.documents.size())) << each.importer.name;
}

// Lines the exporter adds to a batch, order or receipt the import has just
// taken (after its commit, before the file could go): the rerun rejects
// each, with its reason, into the import's rejects, and takes the documents
// after them; so too a last line taken without its line end that its writer
// went on with. When the part taken ended on a header whose lines came later
// the header is taken with them; on a CR whose LF came later, the LF ends
// the line taken.
TEST_F(ImportFilesTakenTest, ADocumentContinuedAfterTheCommitStopsNothing)
{
    enum class Continued { ByLines, WithinItsLastLine, AfterALastHeader, AfterACr };
    for (const Continued how : { Continued::ByLines, Continued::WithinItsLastLine,
             Continued::AfterALastHeader, Continued::AfterACr }) {
        for (const Importer& importer : importers) {
            if (importer.more == nullptr || (how == Continued::AfterALastHeader && !importer.headed))
                continue;
            SCOPED_TRACE(int(how));
            startCase(importer);
            const QString path = file(importer);
            const QByteArray more = importer.more(1);
            const qsizetype headerEnd = more.indexOf('\n') + 1;
            QByteArray first = importer.content(1), added;
            // The line rejected as continuing a document taken.
            QByteArray rejected = withoutFinalLineEnd(importer.continued(1));
            switch (how) {
            case Continued::ByLines:
                first += more;
                added = importer.continued(1) + importer.more(2);
                break;
            case Continued::WithinItsLastLine:
                first += withoutFinalLineEnd(more);
                added = "5\n" + importer.more(2);
                rejected = first.mid(first.lastIndexOf('\n') + 1) + '5';
                break;
            case Continued::AfterALastHeader:
                first += more.left(headerEnd);
                added = more.mid(headerEnd) + importer.more(2);
                break;
            case Continued::AfterACr:
                first += withoutFinalLineEnd(more) + '\r';
                added = '\n' + importer.more(2);
                break;
            }
            writeFile(path, first);
            RunHooks hooks;
            bool continued = false;
            hooks.committed = [&] {
                if (!std::exchange(continued, true))
                    appendToFile(path, added);
            };
            const QString note = importer.run(path, hooks);
            EXPECT_EQ(written(importer), how == Continued::AfterALastHeader ? 1 : 2) << importer.name;
            EXPECT_TRUE(note.contains(QStringLiteral("was changed or replaced")))
                << importer.name << note.toStdString();

            const std::string refusal = testsupport::refusalOf([&] { importer.run(path, {}); });
            EXPECT_EQ(refusal, std::string()) << importer.name;
            EXPECT_EQ(written(importer), 3) << importer.name;
            const QByteArray all = folderContent(folder);
            EXPECT_EQ(all.count(Bad(1)), 1) << importer.name << all.toStdString();
            const bool continuing = how == Continued::ByLines || how == Continued::WithinItsLastLine;
            EXPECT_EQ(all.count(rejected), continuing ? 1 : 0) << importer.name << all.toStdString();
            if (continuing) {
                const QByteArray reason
                    = importer.headed ? ", - Added after its " : "Added after its receipt";
                EXPECT_EQ(all.count(reason), 1) << importer.name << all.toStdString();
            }
            if (*importer.rejectsFile != '\0') {
                EXPECT_FALSE(QFile::exists(path)) << importer.name;
            }
        }
    }
}

// The file the exporter renames over the name after the commit (written
// whole under another name first, as a careful program does), holding the
// documents taken and a new one: the rerun takes the new one alone, and
// the rejected document is kept once.
TEST_F(ImportFilesTakenTest, AFileRenamedOverItsNameAfterTheCommitGoesInOnce)
{
    for (const Importer& importer : importers) {
        startCase(importer);
        const QString path = file(importer);
        writeFile(path, importer.content(1));
        const QByteArray renamed = importer.more != nullptr
            ? importer.content(1) + importer.more(2)
            : QByteArray(importer.content(1))
                  .replace("</QzExport>",
                      "<order><Hsupplier>ACME</Hsupplier><orderdetail><Drevqtyordered>92</Drevqtyordered>"
                      "</orderdetail></order></QzExport>");
        RunHooks hooks;
        hooks.committed = [&] { replaceFile(path, renamed); };
        const QString note = importer.run(path, hooks);
        EXPECT_EQ(written(importer), 1) << importer.name;
        EXPECT_TRUE(note.contains(QStringLiteral("was changed or replaced")))
            << importer.name << note.toStdString();

        importer.run(path, {});
        EXPECT_EQ(written(importer), 2) << importer.name;
        const QByteArray all = folderContent(folder);
        EXPECT_EQ(all.count(Bad(1)), 1) << importer.name << all.toStdString();
        if (*importer.rejectsFile != '\0') {
            EXPECT_FALSE(QFile::exists(path)) << importer.name;
        }
    }
}

// A file rewritten in place with the same length while it is read, its
// writer setting its time of modification back: the time of its status
// change, which no writer sets, tells. An import of line records waits and
// takes the new file whole; the XML import refuses it; none takes a mix of
// the two files.
TEST_F(ImportFilesTakenTest, ASameLengthRewriteWithTheTimeKeptIsNeverMixed)
{
    OpenedImportFile::QuietPeriod = std::chrono::milliseconds(100);
    for (const Importer& importer : importers) {
        startCase(importer);
        const QString path = file(importer);
        writeFile(path, importer.content(1));
        ASSERT_EQ(importer.content(2).size(), importer.content(1).size());
        int reads = 0;
        OpenedImportFile::ReadCall = [&](int descriptor, void* buffer, size_t size) -> ssize_t {
            if (++reads == 2) {
                struct stat before { };
                ::fstat(descriptor, &before);
                const int rewriter = ::open(QFile::encodeName(path).constData(), O_WRONLY);
                const QByteArray other = importer.content(2);
                EXPECT_EQ(::pwrite(rewriter, other.constData(), size_t(other.size()), 0), other.size());
                const struct timespec kept[2] = { before.st_atim, before.st_mtim };
                ::futimens(rewriter, kept);
                ::close(rewriter);
            }
            return ::read(descriptor, buffer, std::min<size_t>(size, 16));
        };
        const std::string refusal = testsupport::refusalOf([&] { importer.run(path, {}); });
        OpenedImportFile::ReadCall = {};
        const QByteArray all = folderContent(folder);
        EXPECT_EQ(all.count(Bad(1)), 0) << importer.name << all.toStdString();
        if (importer.more == nullptr) {
            EXPECT_NE(refusal.find("is still being written"), std::string::npos) << importer.name << refusal;
            EXPECT_EQ(written(importer), 0) << importer.name;
            EXPECT_EQ(contentOf(path), importer.content(2)) << importer.name;
            continue;
        }
        EXPECT_EQ(refusal, std::string()) << importer.name;
        EXPECT_EQ(written(importer), 1) << importer.name;
        EXPECT_EQ(all.count(Bad(2)), 1) << importer.name << all.toStdString();
    }
}

// A file that is no import file (a workbook, random bytes without a line
// end) is called what it is, as before: not of the right format.
TEST_F(ImportFilesTakenTest, AFileThatIsNoImportFileIsCalledSo)
{
    QByteArray noise = "PK\x03\x04\x14\x00\x06\x00";
    for (int i = 0; i < 300; ++i)
        if (const char byte = char((i * 37 + 11) % 256); byte != '\n' && byte != '\r')
            noise += byte;
    const struct {
        const Importer& importer;
        const char* refusal;
    } cases[] = {
        { importers[0], "First line is not a header" },
        { importers[1], "cannot be read" },
        { importers[2], "File is not the correct format" },
    };
    for (const auto& with : cases) {
        startCase(with.importer);
        const QString path = file(with.importer);
        writeFile(path, noise);
        const std::string refusal = testsupport::refusalOf([&] { with.importer.run(path, {}); });
        EXPECT_NE(refusal.find(with.refusal), std::string::npos) << with.importer.name << refusal;
        EXPECT_EQ(refusal.find("still being written"), std::string::npos) << with.importer.name << refusal;
        EXPECT_EQ(written(with.importer), 0) << with.importer.name;
        EXPECT_EQ(contentOf(path), noise) << with.importer.name;
        freeFlagsOfKilledRun();
        if (QLatin1String(with.importer.name) == QLatin1String("CSV orders")) {
            EXPECT_EQ(CsvOrderFileRefusal(path), QStringLiteral("File is not the correct format"));
        }
    }
}

// A file named as one of the import's own outputs (mended rejects imported
// again): the output goes under its other name, and the file is taken once.
TEST_F(ImportFilesTakenTest, AFileNamedAsTheImportsOutputIsNotWrittenOver)
{
    const struct {
        const Importer& importer;
        const char* fileName;
        const char* outputName;
    } cases[] = {
        { importers[0], "Rejects.txt", "Rejects1.txt" },
        { importers[2], "IREJECTS.TXT", "IREJECT1.TXT" },
        { importers[2], "SKIPISSU.TXT", "IREJECTS.TXT" },
        { importers[2], "ikeepers.txt", "IREJECTS.TXT" },
    };
    for (const auto& with : cases) {
        startCase(with.importer);
        const QString path = QDir(folder).filePath(QLatin1String(with.fileName));
        writeFile(path, with.importer.content(1));
        EXPECT_EQ(with.importer.run(path, {}), QString()) << with.fileName;
        EXPECT_EQ(written(with.importer), 1) << with.fileName;
        EXPECT_FALSE(QFile::exists(path)) << with.fileName;
        EXPECT_TRUE(contentOf(QDir(folder).filePath(QLatin1String(with.outputName))).contains(Bad(1)))
            << with.fileName;
        EXPECT_EQ(folderContent(folder).count(Bad(1)), 1) << with.fileName;

        // Imported again, the mended file goes in once more, as a new file.
        writeFile(path, with.importer.content(1));
        with.importer.run(path, {});
        EXPECT_EQ(written(with.importer), 2) << with.fileName;
    }
}

// Files written by Windows programs (a spreadsheet saved as CSV) in
// Windows-1252, and in UTF-8 with and without its mark: the curly quotes,
// dashes and euro sign are stored as the characters they are, never as
// invisible controls; a line holding a byte Windows-1252 leaves undefined
// (or, in UTF-8, a control character) is rejected as such; and the rejects
// give back every rejected line in the very bytes it came in.
TEST_F(ImportFilesTakenTest, WindowsTextIsStoredAsWrittenAndItsRejectsComeBackByteForByte)
{
    // ’ – “ ” € and the five bytes Windows-1252 leaves undefined.
    const QString good = QStringLiteral("A\u2013\u201chot\u201d\u20ac5\u2019s");
    const QString bad = QStringLiteral("Contractor\u2019s order");
    const struct {
        const char* name;
        QByteArray mark, good, bad, odd;
    } encodings[] = {
        { "Windows-1252", "", "A\x96\x93hot\x94\x80" "5\x92s", "Contractor\x92s order",
            "\x81\x8D\x8F\x90\x9D" },
        { "UTF-8", "", good.toUtf8(), bad.toUtf8(), "\xC2\x81\xC2\x9D" },
        { "UTF-8 with its mark", "\xEF\xBB\xBF", good.toUtf8(), bad.toUtf8(), "\xC2\x81\xC2\x9D" },
    };
    for (const auto& encoding : encodings) {
        for (const Importer& importer : importers) {
            if (importer.withText == nullptr)
                continue;
            SCOPED_TRACE(encoding.name);
            startCase(importer);
            const QString path = file(importer);
            // A delivery of the case's own (a receipt's reference).
            const QByteArray number = QByteArray::number(caseNumber);
            const QByteArray bytes
                = encoding.mark + importer.withText(encoding.good + number, encoding.bad, encoding.odd);
            writeFile(path, bytes);
            EXPECT_EQ(importer.run(path, {}), QString()) << importer.name;
            EXPECT_EQ(written(importer), 1) << importer.name;
            const QString expected = good + QString::fromLatin1(number);
            bool stored = false;
            TtbTable rows(&QZDM->KQDATA);
            rows.SetTableName(QLatin1String(importer.textTable));
            rows.Open();
            for (rows.First(); !rows.Eof(); rows.Next())
                stored = stored || rows.FieldByName(QLatin1String(importer.textField)).AsString().trimmed() == expected;
            EXPECT_TRUE(stored) << importer.name;
            // Each rejected line as it was given, with its reason.
            const QByteArray rejects = *importer.rejectsFile != '\0'
                ? contentOf(QDir(folder).filePath(QLatin1String(importer.rejectsFile)))
                : contentOf(path);
            const QList<QByteArray> lines = bytes.mid(encoding.mark.size()).split('\n');
            for (const QByteArray& line : lines) {
                const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
                if (text.contains(encoding.bad) || text.contains(encoding.odd)) {
                    EXPECT_TRUE(rejects.contains(text)) << importer.name << ": " << text.toStdString();
                }
            }
            EXPECT_TRUE(rejects.contains("control character")) << importer.name << rejects.toStdString();
        }
    }
}

// A file of UTF-8 lines with one line pasted in from a Windows-1252 program:
// the UTF-8 text is stored as itself, never read as Windows-1252; and a
// rejects file that gathers a run of such a file and a run of a Windows-1252
// file, in either order, is in one encoding, UTF-8, every rejected line in
// it the text it was.
TEST_F(ImportFilesTakenTest, AFileOfTwoEncodingsIsStoredRightAndItsRejectsStayInOne)
{
    const QString good = QStringLiteral("Caf\u00e9\u2019");
    const QString bad = QStringLiteral("Contractor\u2019s order");
    const QByteArray badOneByte = "Contractor\x92s order";
    enum class Run { TwoEncodings, Windows1252 };
    const std::pair<Run, Run> orders[] = { { Run::TwoEncodings, Run::Windows1252 },
        { Run::Windows1252, Run::TwoEncodings } };
    for (const auto& [first, second] : orders) {
        for (const Importer& importer : importers) {
            if (importer.withText == nullptr)
                continue;
            SCOPED_TRACE(first == Run::TwoEncodings ? "two encodings first" : "Windows-1252 first");
            startCase(importer);
            for (const Run run : { first, second }) {
                const QByteArray number = QByteArray::number(caseNumber) + (run == first ? "a" : "b");
                const QString path = file(importer, run == first ? "first" : "second");
                // The good document's text in UTF-8 beside the Windows-1252
                // line, or all in Windows-1252.
                const QByteArray goodBytes
                    = (run == Run::TwoEncodings ? good.toUtf8() : QByteArray("Caf\xE9\x92")) + number;
                writeFile(path, importer.withText(goodBytes, badOneByte, ""));
                EXPECT_EQ(importer.run(path, {}), QString()) << importer.name;
                TtbTable rows(&QZDM->KQDATA);
                rows.SetTableName(QLatin1String(importer.textTable));
                rows.Open();
                bool stored = false;
                for (rows.First(); !rows.Eof(); rows.Next())
                    stored = stored
                        || rows.FieldByName(QLatin1String(importer.textField)).AsString().trimmed()
                            == good + QString::fromLatin1(number);
                EXPECT_TRUE(stored) << importer.name << " " << number.toStdString();
                if (*importer.rejectsFile == '\0') {
                    // The file keeps its rejects itself, in UTF-8 when it was
                    // of two encodings.
                    const QByteArray kept = contentOf(path);
                    EXPECT_TRUE(kept.contains(run == Run::TwoEncodings ? bad.toUtf8() : badOneByte))
                        << importer.name << kept.toStdString();
                }
            }
            if (*importer.rejectsFile == '\0')
                continue;
            const QByteArray rejects = contentOf(QDir(folder).filePath(QLatin1String(importer.rejectsFile)));
            EXPECT_EQ(DecodeTextFile(rejects).encoding, TextEncoding::Utf8) << importer.name << rejects.toStdString();
            EXPECT_EQ(rejects.count(bad.toUtf8()), 2) << importer.name << rejects.toStdString();
        }
    }
}

// A file whose name takes up to the most bytes a folder allows: it is
// waited for and taken as any other, its rejects kept once.
TEST_F(ImportFilesTakenTest, AFileOfTheLongestNameIsImported)
{
    OpenedImportFile::QuietPeriod = std::chrono::milliseconds(100);
    for (const int bytes : { 234, 240, 255 }) {
        for (const Importer& importer : importers) {
            if (importer.more == nullptr)
                continue;
            SCOPED_TRACE(bytes);
            startCase(importer);
            const QByteArray stem(bytes - 1 - qsizetype(std::strlen(importer.extension)), 'n');
            const QString path = file(importer, stem.constData());
            ASSERT_EQ(QFile::encodeName(QFileInfo(path).fileName()).size(), bytes);
            writeFile(path, importer.content(1));
            EXPECT_EQ(testsupport::refusalOf([&] { importer.run(path, {}); }), std::string()) << importer.name;
            EXPECT_EQ(written(importer), 1) << importer.name;
            EXPECT_EQ(folderContent(folder).count(Bad(1)), 1) << importer.name;
        }
    }
}

// A receipt its exporter continued just after the run posted it (RC1's
// second line, with RC3 after it): the first run names no rejects file,
// as it rejected nothing; the line stays rejected with its reason however
// often the file is imported again, and no run makes a second receipt of
// RC1. A file elsewhere holding a line of a posted receipt is rejected too.
TEST_F(ImportFilesTakenTest, AReceiptContinuedAfterItsCommitIsNeverASecondReceipt)
{
    const Importer& importer = importers[3];
    startCase(importer);
    const QString path = file(importer, "in");
    const QByteArray added = "RC1,ACME,03/02/2026,P-200,1,2,20,,,";
    writeFile(path, "RC1,ACME,03/02/2026,P-200,1,1,10,,,\r\nRC2,ACME,03/02/2026,P-200,1,1,10,,,\r\n");
    RunHooks hooks;
    bool continued = false;
    hooks.committed = [&] {
        if (!std::exchange(continued, true))
            appendToFile(path, added + "\r\nRC3,ACME,03/02/2026,P-200,1,1,10,,,\r\n");
    };
    const QString note = importer.run(path, hooks);
    EXPECT_EQ(written(importer), 2);
    EXPECT_TRUE(note.contains(QStringLiteral("was changed or replaced"))) << note.toStdString();
    EXPECT_FALSE(note.contains(QStringLiteral("rejects"))) << note.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("in.csv") });

    const auto receiptsOf = [](const char* reference) {
        return int(receipttests::rowsWhere("recheader", "reference", QLatin1String(reference)).size());
    };
    for (int run = 2; run <= 4; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(importer.run(path, {}), QString());
        EXPECT_EQ(written(importer), 3);
        EXPECT_EQ(receiptsOf("RC1"), 1);
        EXPECT_EQ(receiptsOf("RC3"), 1);
        const QByteArray kept = contentOf(path);
        EXPECT_EQ(kept.count(added), 1) << kept.toStdString();
        EXPECT_TRUE(kept.contains(QByteArray(added + "\r\nAdded after its receipt was imported :\r\n")))
            << kept.toStdString();
    }

    // Elsewhere, or in one file in two letter cases, a reference the
    // vendor has a receipt of makes none.
    const QString other = file(importer, "other");
    writeFile(other, "rc3 ,ACME,03/02/2026,P-200,1,3,30,,,\r\nRC5,ACME,03/02/2026,P-200,1,1,10,,,\r\n"
                     "rc5,ACME,03/02/2026,P-200,1,2,20,,,\r\n");
    EXPECT_EQ(importer.run(other, {}), QString());
    EXPECT_EQ(written(importer), 4);
    EXPECT_EQ(contentOf(other),
        QByteArray("rc3 ,ACME,03/02/2026,P-200,1,3,30,,,\r\nReceipt already exists for this Vendor :\r\n"
                   "rc5,ACME,03/02/2026,P-200,1,2,20,,,\r\nReceipt already exists for this Vendor :\r\n"));
}

}
