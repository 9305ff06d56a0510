#pragma once
// The XML order file (no display): orders exported as one `order` element
// each under the root `QzExport`, the header fields as "H" + name, every line
// an `orderdetail` element of "D" + name fields; and the import of such a
// file (TBuyout's work): every order checked whole, the good ones written as
// pending orders, one transaction per order, and the orders written taken out
// of the file, so that it keeps only the rejected and failed ones.
//
// The file comes from outside: it is read through platform/xml (no document
// type, no entities beyond the predefined, a bounded size and depth); a
// damaged file stops the import before anything is written. The shortened
// file is written whole under a temporary name and renamed over the old one.
//
// Dates are read with the program's short date format, else with its
// separator switched, for this run only: the program's format is never
// changed.

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include <QDomDocument>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "data/ImportedLines.h"
#include "inquiries/ImportHostLookups.h"

class OpenedImportFile;
class OrderSequenceDraws;
class TField;
class TQZDM;
class TtbDatabase;
class TtbTable;

// The header and line fields the export writes, in their order.
const QStringList& XmlOrderHeaderFields();
const QStringList& XmlOrderLineFields();

// An order element as a save of it (indent 0) writes it: what the record
// of the orders a run took knows it by.
QString XmlOrderText(const QDomElement& order);

// The orders of numbers (in that order; a number not on file is skipped)
// written as an order file at path, replacing it. Throws Exception ("An
// Error occoured while writing to the Export file") when it cannot be
// written; the old file then stays as it was.
void ExportOrdersXml(TtbDatabase& database, const QStringList& numbers, const QString& path);

// Every order of numbers (not found: skipped): the original and revised
// amounts the sum of its lines' original values, with the tax interface
// the tax total the sum of their tax; posted, in one transaction.
void RecalcImportedOrderTotals(TtbDatabase& database, const QStringList& numbers);

class XmlOrderImport final {
public:
    explicit XmlOrderImport(TQZDM& module);
    ~XmlOrderImport();
    XmlOrderImport(const XmlOrderImport&) = delete;
    XmlOrderImport& operator=(const XmlOrderImport&) = delete;

    // "Use order number from import file. ".
    bool FileNumbers = false;

    // Opens the file once (platform/os/OpenedImportFile), reads and checks
    // it. Throws Exception for a missing file ("The file "name"" + line
    // break + "Does not exist, please check the file name and try again"),
    // a link, a pipe or anything but a regular file of its own, or a damaged
    // one; nothing is written. An order an earlier run of the file wrote
    // (ended before it rewrote the file) is neither checked nor counted: it
    // only leaves the file (TakenBefore).
    void Check(const QString& path);
    int OrderCount() const { return int(orders_.size()); }
    int TakenBefore() const { return int(takenBefore_.size()); }
    int ValidOrders() const { return validOrders_; }
    int RejectedOrders() const { return int(orders_.size()) - validOrders_; }
    // ", " + order number + "- Header error" (or "- Detail line error",
    // "- Header and Detail line error") for every rejected order, followed,
    // where one can be named, by the reason in brackets (a code longer than
    // its field, which is looked up nowhere; lines whose total does not fit
    // the order's).
    const QString& RejectList() const { return rejectList_; }

    // Writes every order that passed, each in a transaction of its own with
    // its totals (its lines' values and tax) and the record that it was
    // taken (data/ImportedLines), and returns the numbers written in file
    // order. Throws Exception naming the file, before anything is written,
    // when the file could not be rewritten (a folder that takes no file, no
    // room for the rewrite) or changed since it was read. An order whose
    // write fails is rolled back alone, counted in FailedOrders and stays in
    // the file.
    // The run's order line ids are reserved once, by the first order with
    // lines, for the lines of the orders to write; a failed order's ids go
    // to the orders after it.
    QStringList Write();
    int FailedOrders() const { return failedOrders_; }
    // Why each failed order failed: its number from the file, ": ", the error.
    const QStringList& Failures() const { return failures_; }

    // Takes the written orders (and those written before) out of the
    // document and saves it whole in the import file's place, only while the
    // name still holds the file read unchanged; then forgets the orders
    // taken. A file that changed, or could not be checked or rewritten, is
    // left as it stands, the shortened document saved beside it: the
    // returned message says so and that the orders are in (empty when the
    // file was rewritten), and a rerun of the file at the name passes over
    // the orders saved beside it. Throws Exception ("Error writing reject file "
    // with the name, the reason and that message) when that cannot be saved
    // either; the file then stays as it was.
    QString RemoveWrittenOrders();

    // Called before each order is written, with its position in the file
    // (the tests fail a write with it).
    std::function<void(int order)> BeforeOrderWritten;

    using Values = QHash<QString, QString>;
    struct Order {
        QDomElement element;
        Values header;
        QList<Values> lines;
        bool rejected = false;
        bool written = false;
        QString number; // as written
        // The order element as the file holds it.
        QString text;
    };

private:
    bool headerPasses(const Values& header);
    bool linePasses(const Values& line);
    bool dateReads(const QString& text);
    QDate dateOf(const QString& text) const;
    // Into orders and lines, open for the run. linesLeft: the lines of this
    // order and of the orders after it.
    void writeOrder(TtbTable& orders, TtbTable& lines, OrderSequenceDraws* sequence, Order& order,
        const QString& number, qint64 linesLeft);
    void writeLine(TtbTable& lines, const Values& line, const QString& number, const QString& vendor, const QString& location,
        qint64 lineNo);
    // The field of the run's lines named name, found once for the run: a
    // line sets some thirty fields, and a data set's own memory of the names
    // it was asked for holds two names to a slot, so the names of a line
    // may push each other out again and again.
    TField& lineField(const TtbTable& lines, const char* name);

    TQZDM& module_;
    ImportHostLookups lookups_;
    struct CheckedFields;
    std::unique_ptr<const CheckedFields> fields_;
    std::unique_ptr<OpenedImportFile> file_;
    // The orders runs of this file took, open for each order's transaction.
    std::optional<ImportedLines> taken_;
    QList<QDomElement> takenBefore_;
    QString path_;
    QString dateFormat_;
    // Whether today's date, as the short date format writes it, reads.
    bool todayReads_ = true;
    QDomDocument document_;
    QList<Order> orders_;
    // The order line ids the run reserved and has not used: [next, end).
    struct LineIds {
        qint64 next = 0;
        qint64 end = 0;
    };
    LineIds lineIds_;
    // lineField's fields of the lines table Write opened, by the place of
    // their name.
    std::unordered_map<const char*, TField*> lineFields_;
    // The file's order numbers checked so far (file numbers), upper case.
    QSet<QString> fileNumbers_;
    int validOrders_ = 0;
    int failedOrders_ = 0;
    QStringList failures_;
    QString rejectList_;
};
