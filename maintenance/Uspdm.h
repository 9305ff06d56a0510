#pragma once
// Tspdm: the data module of special processing's tax step. It holds the
// receipts and the vendor invoices with their lines (and the tax rows of
// both, which no step changes) on the central database, and takes the tax of
// each line whose tax is not yet split as actual tax, none as liability tax.

#include <functional>

#include "maintenance/StoreTables.h"

class TtbDatabase;

class Tspdm final {
public:
    // The files of database's folder. Throws EDatabaseError when one is missing.
    explicit Tspdm(TtbDatabase& database);

    // Receipt headers plus invoice headers: the rows the step walks.
    qint64 HeaderCount();
    // Each line of a receipt whose taxamount is not 0 while taxamountAC +
    // taxamountLB is 0 gets taxamountAC := taxamount, taxamountLB := 0.
    // headerWalked is called once per receipt header. Runs in the caller's
    // transaction.
    void TakeReceiptTaxAsActual(const std::function<void()>& headerWalked);
    // The same for the lines of each invoice: taxAC := tax, taxLB := 0.
    void TakeInvoiceTaxAsActual(const std::function<void()>& headerWalked);

private:
    void TakeTaxAsActual(const StoreTable& headers, const StoreTable& lines, const QString& headerLink,
        const QString& tax, const QString& actual, const QString& liability,
        const std::function<void()>& headerWalked);

    StoreTable RECHEADER;
    StoreTable RECTRANS;
    StoreTable APINHEAD;
    StoreTable APINTRANS;
    StoreTable RECTAX;
    StoreTable INVTAX;
};
