#pragma once
// The rules of a stock receipt line (ICRECPT) as the entry window edits it:
// the carry-down of six columns into new lines, units and values, the
// "Tfr WIP" rate of goods coming back from work in progress (internal cost
// plus mark-up), the default stock and receipts-credit accounts, the vendor
// kept in the host's key form, and the checks of a stored line. Failures
// the user must see are Exception with the window's texts.

#include <array>

#include <QDate>
#include <QString>
#include <QVariant>

#include "inventory/StockIssueLines.h"
#include "inventory/StockLineFields.h"
#include "platform/db/Table.h"

class TQZDM;

namespace inventory {

// What the receipt entry window remembers for the whole program run, across
// closing and opening it: which columns carry down the last stored line's
// value into new lines, those values, and whether it is in WIP mode.
struct ReceiptCarryDown {
    enum Column { Location, InvoiceNo, Date, PONumber, DelDoc, Vendor };
    static constexpr int ColumnCount = 6;
    // The line field of each column.
    static const char* FieldOf(Column column);

    std::array<bool, ColumnCount> on {};
    std::array<QVariant, ColumnCount> values {};
    bool wipMode = false;

    static ReceiptCarryDown& ForProgramRun();
};

class ReceiptLineRules final {
public:
    // lines: a table on ICRECPT, closed; the handlers stay attached for its
    // life. Reads CONTROL.receiptscredit once.
    ReceiptLineRules(TQZDM& module, TtbTable& lines, const QDate& batchDate, ReceiptCarryDown& carry);

    // The stock account of the item at the location, and the location's
    // prefix with the receipts credit base (SuspenseAccount when the host has
    // no such account). onlyBlank: leave an account already given.
    void DefaultAccounts(bool onlyBlank);

private:
    void attach();
    void beforePost();
    void wipRate();

    TtbTable& lines_;
    const QDate batchDate_;
    ReceiptCarryDown& carry_;
    QString receiptsCredit_;
    StockLineLookups lookups_;
    IssueAccountMemo accounts_;
};

}
