/*
 * Draws the next numbers for receipts and for receipt and invoice lines from counters kept in
 * control records. Most draws follow one path: open the control table, put its record into edit,
 * read the counter, store it raised by one and hand back the value read. A receipt number is also
 * looked up among stored receipts and stepped past those in use. The invoice line numbers come
 * from the module's own InvoiceLineNumbers instead.
 */
#include "receiving/ReceiptNumbering.h"

#include <algorithm>
#include <optional>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "platform/core/Errors.h"

namespace {

// Leaves a record claimed by Edit free again when a step fails.
class EditGuard final {
public:
    explicit EditGuard(TtbTable& table)
        : table_(table)
    {
    }
    ~EditGuard()
    {
        if (table_.State() == TDataSetState::dsEdit || table_.State() == TDataSetState::dsInsert)
            table_.Cancel();
    }
    EditGuard(const EditGuard&) = delete;
    EditGuard& operator=(const EditGuard&) = delete;

private:
    TtbTable& table_;
};

// Takes the counter by field name, so one routine serves several APCtl counters. A stored 41
// returns 41 and leaves 42; a stored 0 returns 1 and leaves 2.
qint64 drawLineNumber(TQZDM& module, const QString& counter)
{
    TtbTable& control = module.APCtl;
    const TableScope scope(control);
    // Declared after the scope so that it is destroyed first: an unfinished edit is cancelled
    // while the table is still open.
    const EditGuard guard(control);
    control.First();
    control.Edit();
    TField& field = control.FieldByName(counter);
    qint64 number = field.AsLargeInt();
    if (number == 0)
        number = 1;
    field.SetAsInteger(number + 1);
    control.Post();
    return number;
}

}

QString FormatReceiptNumber(qint64 number)
{
    return QString(QStringLiteral("000000") + QString::number(number)).right(6);
}

QString NextReceiptNumber(TQZDM& module, int candidates)
{
    TtbTable receipts(&module.KQDATA);
    receipts.SetTableName(QStringLiteral("recheader"));
    receipts.Open();
    return NextReceiptNumber(module, receipts, candidates);
}

QString NextReceiptNumber(TQZDM& module, TtbTable& receipts, int candidates)
{
    TtbTable& control = module.Control;
    // First reads the record afresh: an open table needs no refresh before it.
    std::optional<TableScope> opened;
    if (!control.Active())
        opened.emplace(control);
    const EditGuard guard(control);
    control.First();
    control.Edit();
    // A counter never set (0) starts at 1: no receipt is numbered 0.
    qint64 n = std::max<qint64>(control.FieldByName(QStringLiteral("nextreceiptno")).AsLargeInt(), 1);
    // The limit is tested before the look-up, so exactly `candidates` numbers are tried. With the
    // counter at 41 and receipt 000041 on file, the second pass returns 000042 and stores 43. The
    // throw leaves the record in edit, and the guard then cancels it.
    for (int tried = 0;; ++tried) {
        if (tried == candidates)
            throw EReceiptNumbersTaken(
                QStringLiteral("No receipt number is free: the next %1 receipt numbers are in use. "
                               "Set the next receipt number in the company settings.")
                    .arg(candidates));
        const QString candidate = FormatReceiptNumber(n);
        if (!receipts.FindKey({ candidate })) {
            control.FieldByName(QStringLiteral("nextreceiptno")).SetAsInteger(n + 1);
            control.Post();
            return candidate;
        }
        ++n;
    }
}

qint64 NextRecLineNo(TQZDM& module) { return drawLineNumber(module, QStringLiteral("nextreclineno")); }
qint64 NextRecAddonLineNo(TQZDM& module)
{
    return drawLineNumber(module, QStringLiteral("nextrecaddonlineno"));
}
qint64 NextInvLineNo(TQZDM& module) { return module.InvoiceLineNumbers.Next(); }
qint64 ReserveInvLineNos(TQZDM& module, int count) { return module.InvoiceLineNumbers.Next(count); }
qint64 NextAddonLineNo(TQZDM& module) { return drawLineNumber(module, QStringLiteral("nextaddonlineno")); }
