#pragma once
// TImportCOsDM: change orders read from a spreadsheet (no display). The
// sheet "Sheet1" names its columns in row 1; every further row adds one new
// line to an order and the matching line to a change order, and consecutive
// rows of one order and change-order number form one change order. The
// sheet's number only groups the rows: each change order is numbered as
// every other path numbers one (orders/ChangeOrderNumbering: the next number
// from the order, recorded as its last). A change order's rows are checked
// and kept until its last is read; it is then written whole, its totals,
// and with "as Committed" its commit, known before its first write. The run
// is one transaction, all or nothing; a change order whose writes fail is
// undone alone (a savepoint), its rows rejected with the cause, and the run
// goes on. Every row's outcome goes to ImportCOLog.txt beside the sheet,
// written once the run has committed.
//
// A row is checked before anything is looked up or written: a NUL
// character, a code longer than its field and a number that is not one (or
// not finite, or too large for its field, or past what the change order's
// total holds) reject it with the column and the cause. A record another
// workstation holds is waited for as postings wait; a change order that
// still cannot be written is rejected with the cause.
//
// The run reads each row once and opens its files once: its time grows with
// its rows alone.

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

class TQZDM;

namespace sheet {
class Workbook;
}

// What the window says when a run ends: the lines added and rejected out of
// the log's, and where the log is.
QString ChangeOrderImportSummary(const QStringList& log, const QString& logFile);

// The message naming the change orders a committed import left pending
// ("CO1 change order 2"): over the user's limit, or, under advanced
// approval, not approved as "Ready to Commit", which a change order just
// imported never is.
QString ImportedChangeOrdersNotCommittedMessage(const QStringList& changeOrders);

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
    // total. A committed import commits each change order as the
    // change-order window's Commit does, when its value is within the
    // user's limit (orders::ChangeOrderCommitLimit) and advanced approval
    // is not in use; any other stays pending and is named in NotCommitted. Throws Exception, writing
    // nothing, for a committed import while another workstation sends orders
    // (the posting message) or without a current user, and what ended the
    // run otherwise (nothing imported, no log); when the log cannot be
    // written after the commit, the rows stand.
    QStringList ImportChangeOrders(const std::function<void(int done, int total)>& step = {});
    // The log file: ImportCOLog.txt beside the opened sheet.
    QString LogFile() const;
    // The change orders of the last committed run left pending, as "order
    // change order n".
    const QStringList& NotCommitted() const { return notCommitted_; }

    // Called before each row is written, inside its change order's savepoint
    // (the tests fail a change order with it).
    std::function<void(int row)> BeforeRowWritten;

private:
    struct Row;
    struct Run;
    Row readRow(int sheetRow) const;
    // A row checked: rejected, with its log line, or kept with the open
    // change order (whose log line it takes is told when that is written);
    // a row of another order or change order first writes the open one.
    void checkSheetRow(const Row& row, QStringList& log);
    // Writes the open change order, its totals and its rows, committed when
    // the run is and its value within the limit, and tells its rows'
    // outcomes in the log; nothing when none is open.
    void writeChangeOrder(QStringList& log);
    // Writes row's order line and change-order line; committed, the line
    // carries its change as the commit gives it. Returns whether the line
    // leaves the order undone.
    bool writeRow(const Row& row, const QString& order, const QString& vendor, const QString& number, bool committed,
        const std::function<int()>& nextSequence);

    TQZDM& module_;
    QString path_;
    std::unique_ptr<sheet::Workbook> workbook_;
    int sheetIndex_ = -1;
    std::unique_ptr<Run> run_;
    QStringList notCommitted_;
};
