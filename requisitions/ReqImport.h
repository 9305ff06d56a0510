#pragma once
// Importing an estimating take-off workbook into requisition lines, without a
// window. Row 1 names the columns; every later row up to the first whose
// column A is blank becomes one line. The import runs in two phases so that
// nothing is stored before the workbook has been read and checked:
//   1. ReadRequisitionWorkbook reads the cells as the spreadsheet shows them,
//      maps the headers and converts every row, refusing a workbook that
//      cannot be read or names no known column; a row with a cell that is
//      no number where one is read (NaN and infinities included), a code
//      (item number, phase, unit, vendor, category, location and the like)
//      longer than its field, or a NUL character fails alone, named with
//      its column and reason;
//   2. ImportRequisitionWorkbook stores the rows that converted, each line with
//      its note, in one transaction, writes the workbook without them to a
//      file beside the original before the commit and moves it over the
//      original after it, the original kept as a backup copy.
// Afterwards the caller re-checks the requisition's open lines
// (TRequDM::ValidateAllLines, given the lines the import checked).

#include <memory>
#include <optional>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/db/DataSet.h"

class OpenedImportFile;
class TRequDM;

namespace sheet {
class Workbook;
}

// The choices of "Requisition Import Options".
struct ReqImportOptions {
    bool newRequisition = true;
    QString description;
    // 0 the take-off's rate ("Estimate"), 1 the item's price ("Item Pricing").
    int useRate = 0;
    QString location;
    QString priceList;
    // Invalid when the picker showed no date.
    QDate deliveryDate;
    QString job;
};

// The remembered choices (Software\Quorvel\ReqImportOptions: NewReq "0" for a
// new requisition, UseRate "1" for item pricing); the rest starts empty.
ReqImportOptions LoadReqImportOptions();
void SaveReqImportOptions(const ReqImportOptions& options);

// The line field a column header stands for (letter case and surrounding
// blanks ignored), "ITEM_NOTE" for the line's note, VoidColumn for any other.
inline const QString VoidColumn = QStringLiteral("VoidColumn");
QString ImportColumnToField(const QString& header);
// The headers the import knows, for the refusal of a workbook naming none.
QStringList ImportColumnHeaders();

// One data row of the workbook as it will be stored.
struct ImportRow {
    int sheetRow = 0;
    // (field, value) for each mapped column, converted to the field's type.
    std::vector<std::pair<QString, QVariant>> values;
    QString note;
};

struct FailedImportRow {
    int sheetRow = 0;
    QString column; // the header of the cell that failed; empty for the line
    QString reason;
};

class RequisitionWorkbook final {
public:
    RequisitionWorkbook();
    ~RequisitionWorkbook();
    RequisitionWorkbook(RequisitionWorkbook&&) noexcept;
    RequisitionWorkbook& operator=(RequisitionWorkbook&&) noexcept;

    QString path;
    // The file as it was opened and read, the only one replaced.
    std::unique_ptr<OpenedImportFile> file;
    std::unique_ptr<sheet::Workbook> workbook;
    std::vector<ImportRow> rows;
    // Rows whose cells do not convert; they stay in the workbook.
    std::vector<FailedImportRow> failed;
};

// Phase 1. The file is opened once (platform/os/OpenedImportFile). Throws
// Exception naming the file when it is missing, a link, a pipe or anything
// but a regular file of its own, cannot be read (damaged,
// password-protected, neither .xls nor .xlsx), when row 1 names none of
// ImportColumnHeaders(), or when the file or its folder cannot be written
// (the reduced workbook could not replace it).
RequisitionWorkbook ReadRequisitionWorkbook(const QString& path);

// Takes count consecutive line numbers from REQCTRL NextLineNo: the numbers
// after the counter, which is raised by count; when the counter is behind
// the highest line number on file, the numbers after that highest, and the
// counter is set one past them. Returns the first. Stores the counter
// (inside the caller's transaction).
int ReserveLineNumbers(TRequDM& dm, int count);

struct ReqImportResult {
    int imported = 0;
    std::vector<FailedImportRow> failed;
    QString backupPath;
    // A workbook left because it changed during the import, or one whose
    // rows went in before; empty when neither.
    QString note;
    // The lines stored, each with its checks run as the re-check that
    // follows runs them: for TRequDM::ValidateAllLines to pass over.
    std::vector<TBookmark> checkedLines;
    // "There were n lines imported", "n lines were not imported" with one
    // line per failed row, the backup copy's name and the note.
    QString Message() const;
};

// Phase 2, on the requisition current in dm (claimed by the caller): a new
// requisition first when options.newRequisition (numbered as by "&New"); the
// header takes the options that are not empty and the requester; the rows
// become lines with the options' defaults, their notes, tax and error state.
// A row the line rules refuse is counted as failed and stays in the workbook.
// Everything is one transaction, with the record that the workbook was taken
// (data/ImportedLines); after the commit the original becomes the backup copy
// and the reduced workbook takes its name, only while the name still holds
// the workbook read unchanged (else note says so and the new file stays). A
// rerun of a workbook whose rows went in before only finishes that and
// imports nothing. Any other failure (the workbook cannot be
// written, the store fails) rolls back, leaves the workbook as it was, and
// reaches the caller. dm's processing flags are put back in every case.
ReqImportResult ImportRequisitionWorkbook(
    TRequDM& dm, RequisitionWorkbook& workbook, const ReqImportOptions& options);
// Before phase 1, when nothing stands at path: an import of the workbook
// there that ended after its commit, between its renames (the original
// already its backup copy, the reduced workbook not yet in its place), is
// finished: the reduced workbook, known by the record of the workbook taken,
// takes the name, the record is forgotten, and the result says nothing was
// imported again and where the backup copy is. Nothing when no such import
// is found. Throws naming both files and which to use when the reduced
// workbook cannot take the name.
std::optional<ReqImportResult> FinishRequisitionImportLeftUnnamed(TRequDM& dm, const QString& path);
