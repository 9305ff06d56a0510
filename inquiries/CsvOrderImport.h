#pragma once
// The CSV order import (TImportPo's work, no display): a file of commitment
// records, each order a header "C" followed by its lines "CI", becomes
// pending purchase orders. Every order is checked whole before anything is
// written; a rejected order keeps its lines, each followed by its reasons,
// for the reject file. The accepted orders are written in one transaction of
// the central database: all of them or none.
//
// Dates are read with the program's short date format; when one does not
// convert, the other separator ("/" or "-") is tried and, when it converts,
// used for the rest of the run. The program's own format is never changed.
//
// Lines end with CR LF, LF or CR alone. Besides the checks of each field, a
// record with fewer fields than its type needs, a record holding a NUL
// character, a number that does not fit where it is stored, a code longer
// than its field, lines whose totals do not fit the order's and, with the
// file's numbers, a number the file gives a second time reject the order. A
// record holding a NUL character or an over-long code is looked up nowhere.

#include <functional>
#include <memory>
#include <optional>

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include "data/ImportedLines.h"
#include "inquiries/ImportHostLookups.h"
#include "platform/os/OpenedImportFile.h"

class CsvFields;
class TQZDM;

// The file chosen with "...": its first 30 lines are read. Empty when the
// file may be taken, else why not ("Cannot read the selected file", a host
// send (inquiries/HostSendFile), "File is not the correct format", "First
// line is not a header").
QString CsvOrderFileRefusal(const QString& path);

class CsvOrderImport final {
public:
    explicit CsvOrderImport(TQZDM& module);
    ~CsvOrderImport();
    CsvOrderImport(const CsvOrderImport&) = delete;
    CsvOrderImport& operator=(const CsvOrderImport&) = delete;

    // "Use purchase order numbers from import file".
    bool FileNumbers = false;

    // Opens the file once it has stood unchanged for a moment
    // (platform/os/OpenedImportFile) and checks what it read. Throws
    // Exception for a missing file, a link, a pipe or anything but a regular
    // file of its own, a file still being written, a host send or a file
    // that is not the right format; nothing is written. Only the lines no
    // earlier run took are checked (data/ImportedLines): lines added to an
    // order an earlier run took are one reject, each line with its reason.
    // A file whose every line an earlier run took (killed before it could
    // remove it) is not checked: TakenBefore().
    void Check(const QString& path);
    // Whether earlier runs wrote every order of this file: the run then
    // writes nothing and only removes the file (RemoveFile).
    bool TakenBefore() const;
    // Throws Exception naming the file when it changed since it was read
    // (still being written) or its folder would not let it be removed after
    // the import; before anything is written. Nothing to check when the run
    // takes nothing (no order accepted, no line added to a taken order).
    void CheckFileCanGo() const;
    // Appends the rejected orders' lines to Rejects.txt beside the file
    // (Rejects1.txt when the file is itself Rejects.txt), under a heading
    // naming the file, date and user. Throws Exception when it cannot be
    // written.
    void KeepRejects() const;
    // After the write: removes the file read when the run took any of it
    // (an order written, lines added to a taken order rejected) or earlier
    // runs took all of it, while its name still holds it unchanged, and
    // forgets that it was taken (data/ImportedLines FinishFile). Empty when
    // removed or kept because the run took nothing, else the clerk's
    // message saying what was kept and why.
    QString RemoveFile();
    int AcceptedOrders() const { return acceptedOrders_; }
    int RejectedOrders() const { return rejectedOrders_; }
    // The rejected orders' lines, each followed by its reasons.
    const QStringList& RejectLines() const { return rejects_; }

    // Writes the accepted orders in one transaction, with the record of the
    // part of the file taken (data/ImportedLines) when any goes in, and returns
    // their numbers in file order. A record held by another workstation is
    // waited for. Throws when a write fails, and the file's StillBeingWritten
    // refusal when it changed since it was read: nothing is written.
    // An order number that appeared meanwhile (file numbers) skips its order.
    // Order line ids are drawn for the lines written only. An order whose
    // lines are all completed (one without lines too) is stored with status 5.
    QStringList Write();

    // Every order of orders whose lines are all completed (one without
    // lines included) gets status 5, in one transaction. Throws on failure:
    // nothing is changed. Write stores its own orders so in its
    // transaction: they are passed over here, not read again.
    void MarkCompletedOrders(const QStringList& orders);

    // Called before each line is written (the tests fail a write with it).
    std::function<void(int line)> BeforeLineWritten;
    // While the check waits for a file still being written to stand still.
    ImportFileWaiting Waiting;

private:
    void checkGroup(QStringList group);
    QString checkHeader(QString& line, QString& orderNumber);
    // value and tax take what the line adds to its order's totals.
    QString checkLine(const QString& line, const QString& orderNumber, double& value, double& tax);
    // Whether the totals of a checked order's lines fit its header's fields.
    bool orderTotalsFit(double value, double tax) const;
    // What a line is worth: its amount, else its quantity at its rate.
    static double lineValue(const CsvFields& field);
    bool readDate(const QString& text);
    bool orderNumberTaken(const QString& number);

    TQZDM& module_;
    ImportHostLookups lookups_;
    // The fields every record's codes and numbers are held to, found once.
    struct CheckedFields;
    std::unique_ptr<const CheckedFields> fields_;
    std::unique_ptr<OpenedImportFile> file_;
    // The record of the file taken whole, open for the run's transaction.
    std::optional<ImportedLines> taken_;
    QString dateFormat_;
    // Today, read once per check: what an order without a date is given.
    QDate today_;
    QStringList accepted_;
    QStringList rejects_;
    // How the file was written: its rejects are kept in the bytes they came in.
    TextEncoding encoding_ = TextEncoding::Utf8;
    // The orders the last Write stored, complete or not by their lines.
    QSet<QString> settled_;
    // The file's order numbers seen so far (file numbers), upper case.
    QSet<QString> fileNumbers_;
    int acceptedOrders_ = 0;
    int rejectedOrders_ = 0;
    // Lines added to an order an earlier run took, among the rejects.
    int continuing_ = 0;
    // Whether the last Write recorded that it took part of the file.
    bool took_ = false;
};
