#pragma once
// The add-on charges of the invoice in the invoice window (APINADDCHG): rows
// numbered from APCTL's add-on counter, the invoice's claim before every
// change, the totals after every store and delete, the alternate vendor that
// bills a row (found as typed or in its key form, with today's dates), and
// the add-ons window's commands without the window.
//
// Refusals are exceptions carrying the message: the field keeps its value,
// the store is refused.

#include <QString>

class APInvData;
class TDataSet;
class TField;

class InvoiceAddons final {
public:
    explicit InvoiceAddons(APInvData& data);
    InvoiceAddons(const InvoiceAddons&) = delete;
    InvoiceAddons& operator=(const InvoiceAddons&) = delete;

    // Installs the handlers on APINAddons and its fields.
    void Attach();

    // "New": appends an add-on (a pending one is stored first).
    void NewAddon();
    // "Delete": with at least one row, asks "Are you sure you want to delete
    // this addon ?" and deletes the current row on OK (a row not stored yet
    // is dropped). Returns whether a row went.
    bool DeleteAddon();
    // Closing the add-ons window: a row being entered is stored when its
    // amount is not 0 and dropped when it is; a changed row is stored; then
    // the invoice's totals. A row that cannot be stored throws its refusal
    // and stays, so the window stays open on it.
    void CloseDown();

private:
    void BeforePost(TDataSet& addon);
    void AfterStoreOrDelete();
    void AltSupplierValidate(TField& field);
    void AltSupplierChange(TField& field);

    APInvData& data_;
    // The form in which the validation found the alternate vendor.
    QString foundVendor_;
};
