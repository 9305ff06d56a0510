#pragma once
// TImportCOsDM: change orders read from a spreadsheet (no display). The
// sheet "Sheet1" names its columns in row 1; every further row adds one new
// line to an order and the matching line to a change order, and consecutive
// rows of one order and change-order number form one change order. Each row
// is its own transaction; a change order's totals are written when the next
// one starts and, at the end, in a transaction of their own. Every row's
// outcome goes to ImportCOLog.txt beside the sheet.

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

class TQZDM;

namespace sheet {
class Workbook;
}

// What the window says when a run ends: the lines added and rejected out of
// the log's, and where the log is.
QString ChangeOrderImportSummary(const QStringList& log, const QString& logFile);

class TImportCOsDM final {
public:
    explicit TImportCOsDM(TQZDM& module);
    ~TImportCOsDM();

    // "Import CO's as Committed".
    bool Committed = false;

    // Checks the name and opens the sheet. Throws Exception: "The source file
    // name cannot be blank", "Source File does not Exist!", for a file that
    // is no workbook or has no sheet "Sheet1" "Your source file could not be
    // opened.  Please make sure it is an excel file and that the first sheet
    // is named "Sheet1"", and for a workbook that cannot be read (empty,
    // damaged, too large) the workbook's own message with the cause.
    void OpenSourceFile(const QString& path);

    // The rows of the opened sheet (header row not counted).
    int RowCount() const;

    // Imports every row and writes the log; returns the log's lines ("Line "
    // + the row's number + its outcome). step is called after each row of
    // the sheet, imported, rejected or empty, so that the last reaches the
    // total. Throws Exception when the log cannot be written (the rows
    // stand).
    QStringList ImportChangeOrders(const std::function<void(int done, int total)>& step = {});
    // The log file: ImportCOLog.txt beside the opened sheet.
    QString LogFile() const;

    // Called inside each row's transaction (the tests fail a row with it).
    std::function<void(int row)> BeforeRowWritten;

private:
    struct Row;
    Row readRow(int sheetRow) const;
    // One row imported or rejected: its log line; nothing for an empty row.
    std::optional<QString> importSheetRow(int sheetRow);
    void importRow(const Row& row);
    void finishChangeOrder(const QString& order, const QString& changeOrder);

    TQZDM& module_;
    QString path_;
    std::unique_ptr<sheet::Workbook> workbook_;
    int sheetIndex_ = -1;
    QString openOrder_;
    QString openChangeOrder_;
};
