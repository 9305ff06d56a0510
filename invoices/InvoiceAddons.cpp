/*
 * Hooks the claim on the invoice, row numbers, totals and vendor lookup onto the add-on rows, and
 * runs the commands that add, delete and close them. Attach has to run first, because the commands
 * leave claiming, numbering and recalculating to its handlers. The vendor's validation passes the
 * form it found to the change handler through foundVendor_.
 */
#include "invoices/InvoiceAddons.h"

#include <optional>

#include <QDate>

#include "data/UQZDM.h"
#include "data/host/HostVendors.h"
#include "invoices/APInvData.h"
#include "platform/core/Errors.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DialogService.h"
#include "receiving/ReceiptNumbering.h"

InvoiceAddons::InvoiceAddons(APInvData& data)
    : data_(data)
{
}

void InvoiceAddons::Attach()
{
    TtbTable& addons = data_.APINAddons;
    addons.PrepareFields();
    // One handler serves insert, edit and delete; a throw from LockInvoice stops the change before
    // it begins.
    const auto lockFirst = [this](TDataSet&) { data_.LockInvoice(); };
    addons.BeforeInsert = lockFirst;
    addons.BeforeEdit = lockFirst;
    addons.BeforeDelete = lockFirst;
    addons.OnNewRecord = [this](TDataSet& addon) {
        fieldaccess::fieldOf(addon, "lineno").SetAsInteger(NextAddonLineNo(*QZDM));
        fieldaccess::fieldOf(addon, "invoiceno").SetAsString(data_.InvoiceNumber());
        fieldaccess::fieldOf(addon, "supplier").SetAsString(data_.Vendor());
    };
    addons.BeforePost = [this](TDataSet& addon) { BeforePost(addon); };
    addons.AfterPost = [this](TDataSet&) {
        // While the invoice is being posted or unposted, stored rows do not each start a
        // recalculation.
        if (!data_.Posting && !data_.Unposting)
            AfterStoreOrDelete();
    };
    addons.AfterDelete = [this](TDataSet&) { AfterStoreOrDelete(); };
    // Add-on codes are kept in upper case.
    fieldaccess::fieldOf(addons, "addchgcode").OnChange = [](TField& code) {
        const QString upper = code.AsString().toUpper();
        // The assignment runs this handler again; the comparison ends it at the second pass.
        if (upper != code.AsString())
            code.SetAsString(upper);
    };
    TField& vendor = fieldaccess::fieldOf(addons, "altsupplier");
    vendor.OnValidate = [this](TField& f) { AltSupplierValidate(f); };
    vendor.OnChange = [this](TField& f) { AltSupplierChange(f); };
}

void InvoiceAddons::BeforePost(TDataSet& addon)
{
    TField& lineNo = fieldaccess::fieldOf(addon, "lineno");
    // Catches a row that reaches the store without a positive number.
    if (lineNo.AsLargeInt() <= 0)
        lineNo.SetAsInteger(NextAddonLineNo(*QZDM));
}

void InvoiceAddons::AfterStoreOrDelete() { data_.RecalcTotals(); }

void InvoiceAddons::AltSupplierValidate(TField& field)
{
    const QString typed = field.AsString();
    // Cleared before the lookup, so a refused or blank entry leaves no earlier vendor for the
    // change handler.
    foundVendor_.clear();
    if (typed.trimmed().isEmpty())
        return;
    const std::optional<QString> found = HostVendorAsTypedOrFormatted(typed);
    if (!found)
        throw Exception(QStringLiteral("Supplier ") + typed + QStringLiteral(" not set up."));
    foundVendor_ = *found;
}

void InvoiceAddons::AltSupplierChange(TField& field)
{
    // A cleared vendor keeps no remembered one and leaves the dates alone.
    const QString found = std::exchange(foundVendor_, QString());
    if (found.isEmpty())
        return;
    if (found != field.AsString()) {
        // This assignment runs validation and change again. The nested pass finds the texts equal
        // and sets the dates, so the outer one returns.
        field.SetAsString(found);
        return;
    }
    TtbTable& addon = data_.APINAddons;
    const QDate today = QDate::currentDate();
    fieldaccess::fieldOf(addon, "altsupinvdate").SetAsDate(today);
    fieldaccess::fieldOf(addon, "altsupacctdate").SetAsDate(today);
}

void InvoiceAddons::NewAddon()
{
    TtbTable& addons = data_.APINAddons;
    if (fieldaccess::editing(addons))
        addons.Post();
    addons.Append();
}

bool InvoiceAddons::DeleteAddon()
{
    TtbTable& addons = data_.APINAddons;
    // Taken first, because a table without stored rows may still have one being entered, which can
    // be dropped.
    const bool inserting = addons.State() == TDataSetState::dsInsert;
    if (addons.IsEmpty() && !inserting)
        return false;
    if (!dialogs().confirmOkCancel(QStringLiteral("Are you sure you want to delete this addon ?")))
        return false;
    if (inserting)
        addons.Cancel();
    else
        addons.Delete();
    return true;
}

void InvoiceAddons::CloseDown()
{
    TtbTable& addons = data_.APINAddons;
    if (addons.State() == TDataSetState::dsInsert) {
        if (fieldaccess::number(addons, "addchgamt") != 0)
            addons.Post();
        else
            addons.Cancel();
    } else if (addons.State() == TDataSetState::dsEdit) {
        addons.Post();
    }
    // A refused store above throws past this line, so the totals are recalculated only once no row
    // is pending.
    data_.RecalcTotals();
}
