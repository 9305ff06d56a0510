#pragma once
// The issue import: a comma-separated text file of batch headers (I) and
// issue lines (IL) checked against the stock, location and host-ledger data;
// the records that pass become open issue batches with their lines, the
// others go to a reject file with their reasons. Beside the import file it
// writes SKIPISSU.TXT (lines of other types), IREJECTS.TXT and IKEEPERS.TXT
// (the accepted lines); each under another name (SKIPISS1.TXT, IREJECT1.TXT,
// IKEEPER1.TXT) when the file itself bears its name. The file is read once
// it has stood unchanged for a moment (platform/os/OpenedImportFile), and
// only the lines no earlier run took are checked (data/ImportedLines): lines
// added to a batch an earlier run took are rejects of their own.
//
// The write is one transaction: every batch of the run gets its count and
// value in it, and IKEEPERS.TXT and the import file are removed only once
// it has committed, so a failed write keeps both; a run that wrote no batch
// keeps the import file. A batch is written with its first line: a header
// without accepted lines writes none. Lines end with CR LF, LF or CR alone;
// the file is UTF-8, UTF-16 with its byte-order mark or Latin-1. A record
// with fewer fields than its type, one holding a NUL character, a code
// longer than its field (neither is looked up), a number that is not finite
// or too large to keep, and a line its batch's count or value could not
// hold are rejects with their reasons.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "data/ImportFileFields.h"
#include "data/ImportedLines.h"
#include "platform/os/OpenedImportFile.h"

class TQZDM;

namespace inventory {

// An issue line's fields as its check read them, for the write: texts
// trimmed and formatted as stored (location and item no longer than their
// fields, which the check refuses; requisition and description cut to
// their width; unit as given), the numbers (the
// conversion factor 1 when blank or 0), the issue date (invalid when blank
// or not a date).
struct IssueLineValues {
    QString location, item, uom, description, equipment, equipCostCode, job, extra, costCode, category, requisition;
    double quantity = 0;
    double factor = 1;
    QDate issueDate;
    // A batch header's (its other values blank).
    bool header = false;
};

struct IssueImportCheck {
    // An earlier run wrote this very file's batches and was ended before it
    // removed the file: nothing else is checked or written.
    bool takenBefore = false;
    QString folder;
    QString rejectFile;
    int accepted = 0; // accepted lines, headers included
    int rejected = 0;
    // Of the rejected, the lines added to a batch an earlier run took.
    int continuing = 0;
    int skipped = 0;
    QStringList keepers;
    QList<IssueLineValues> keptValues; // of each kept line (a header's blank)
    QStringList rejects;
};

// The name of the reject file for an import file: IREJECT1.TXT when the
// file is itself named IREJECTS.TXT (any case), else IREJECTS.TXT.
QString IssueRejectFileName(const QString& importFile);
// SKIPISSU.TXT and IKEEPERS.TXT as IssueRejectFileName names them.
QString IssueSkippedFileName(const QString& importFile);
QString IssueKeepersFileName(const QString& importFile);

// Which locations and items exist, each asked of the files once per run,
// each file opened once a run at its first question; and the widths of an
// issue line's codes, found once per run.
class IssueImportLookups final {
public:
    IssueImportLookups();
    ~IssueImportLookups();
    IssueImportLookups(const IssueImportLookups&) = delete;
    IssueImportLookups& operator=(const IssueImportLookups&) = delete;

    bool HasLocation(const QString& location);
    bool HasItem(const QString& item);
    // The line's fields its codes are stored in, in the order the check
    // gives their reasons.
    const std::vector<ImportField>& CodeFields() const { return codeFields_; }

private:
    struct File;
    std::unique_ptr<File> locations_, items_;
    std::vector<ImportField> codeFields_;
};

// The reasons an I or IL record is refused, in order (each begins ", - ");
// empty when it passes. dateFormat is the run's date format (its separator
// may switch for the rest of the run).
QString IssueHeaderRejects(const QString& line, QString& dateFormat);
// values, when given, receives the line's fields as read.
QString IssueLineRejects(
    const QString& line, QString& dateFormat, IssueImportLookups& lookups, IssueLineValues* values = nullptr);

// What a line adds to its batch's value: its quantity in stocking units at
// the unit cost (unrounded, as the line keeps it).
double IssueValue(const IssueLineValues& values, double unitCost);

// The count and value of a batch as its accepted lines add up, so that a
// line whose batch could not hold it is refused alone rather than failing
// the write of the whole file.
struct IssueBatchTally {
    int entries = 0;
    double value = 0;
    // Takes a line's value: empty when the batch's count and value still fit
    // their fields, else the reason the line is refused (", - ...") and the
    // tally stays as it was.
    QString Add(double issueValue);
};

class IssueImport final {
public:
    explicit IssueImport(TQZDM& module);
    ~IssueImport();
    IssueImport(const IssueImport&) = delete;
    IssueImport& operator=(const IssueImport&) = delete;

    // Called with (done, total) while lines are checked or written, and with
    // (total, total) once the written lines are committed.
    std::function<void(int, int)> Progress = [](int, int) {};
    // After the write's commit, before the files are removed (for tests
    // that end the run there).
    std::function<void()> Committed = [] {};
    // While the check waits for a file still being written to stand still.
    ImportFileWaiting Waiting;

    // Opens the file once (platform/os/OpenedImportFile), checks what it
    // read, writes SKIPISSU.TXT and IKEEPERS.TXT and appends the rejects to
    // the reject file under a heading naming the file, date and user
    // (data/ImportRejects). Throws Exception "Cannot read the selected file"
    // (missing), the refusal of a link, a pipe or anything but a regular
    // file of its own, of a file still being written, or "File is not the
    // correct format" (a first line not beginning "I,") before writing
    // anything. A file an earlier run took whole is only marked so.
    IssueImportCheck Check(const QString& path);

    // Writes the batches and lines the check accepted (those of
    // IKEEPERS.TXT) in one transaction, with the record that the file was
    // taken (data/ImportedLines), and then removes IKEEPERS.TXT and, when a
    // batch was written or lines continuing a batch taken before were
    // rejected, the import file, only while its name still holds it
    // unchanged (else ClosingNote says what was kept and why). Refused (Exception naming the file) before
    // anything is written when the file changed since it was read or could not be removed. Returns the
    // numbers of the batches it created (also added to CreatedBatches). Throws what failed; nothing is then
    // written and both files stay.
    QList<int> Write(const QString& path, const IssueImportCheck& checked);

    // The whole run: Check, then Write when proceed (given the check's
    // result) says so, all while holding the inventory imports' posting flag,
    // so that another workstation importing meanwhile is refused
    // (Exception with the flag's message) instead of writing the same file
    // a second time. Returns the batches written (none when not to proceed).
    QList<int> Import(const QString& path, const std::function<bool(const IssueImportCheck&)>& proceed);

    // The batches created by the imports of this run, for the audit list.
    QList<int> CreatedBatches;
    // What the clerk is told after the last Import or Write beside its
    // usual closing: a file left because it changed or could not be
    // removed, a file whose batches were in before. Empty when nothing.
    QString ClosingNote;

private:
    TQZDM& module_;
    std::unique_ptr<OpenedImportFile> file_;
    // The record of the file taken whole, open for the run's transaction.
    std::optional<ImportedLines> taken_;
    QString dateFormat_;
};

}
