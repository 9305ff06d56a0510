/*
 * Hangs save, edit and delete rules on an item's companion tables, and writes or removes some of
 * those rows itself. The Attach functions only install handlers on the caller's table: field
 * validators run as a value is set, change handlers then rewrite or fill fields, and row handlers
 * guard posting and deleting. Handlers that hold references to the table or to the item dataset
 * need both to outlive them. The other functions open tables of their own on the given database,
 * so the attached handlers do not run for the rows they write.
 */
#include "inventory/ItemCompanionRules.h"

#include <QSet>

#include "data/TableScope.h"
#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/HostVendors.h"
#include "inventory/SetupFieldRules.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace inventory {

namespace {

    using fieldaccess::number;
    using fieldaccess::text;
    using setupfields::blank;

    // Case and outer blanks do not count, so "EA " equals "ea", and two blank texts are equal as
    // well.
    bool sameText(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

    // A key field of a stored row cannot take another value.
    void keepStoredKey(const TField& checked, const QString& message)
    {
        // A row being inserted may take any key. An edited row whose stored key was blank may
        // still be filled in, and a change of case or outer blanks passes: "main" may become "MAIN
        // " but not "SHOP".
        const QString stored = checked.OldValue().toString();
        if (checked.DataSet().State() == TDataSetState::dsEdit && !blank(stored) && !sameText(stored, checked.AsString()))
            throw Exception(message);
    }

    // A second row for the same key: Yes drops it, No leaves it to be
    // corrected; either way the save stops quietly.
    void askOnDuplicate(TDataSet& rows, const QString& question)
    {
        rows.OnPostError = [question](TDataSet& row, const EDatabaseError& error, TDataAction& action) {
            // Errors other than a duplicate key leave action as it came, so the dataset treats
            // them as it would without this handler.
            if (error.status() != BtrieveStatus::DuplicateKey)
                return;
            // Yes discards the pending row with its typed values, No keeps it open. daAbort
            // follows both answers, because the post has failed either way.
            if (dialogs().confirmYesNo(question))
                row.Cancel();
            action = TDataAction::daAbort;
        };
    }

    void checkHostVendor(TField& checked)
    {
        // A blank vendor passes here; where a row needs one, BeforePost refuses it. The lookup
        // uses the FormatVendor form, while the message repeats the code as it was typed.
        if (!blank(checked.AsString()) && !HostVendorExists(FormatVendor(checked.AsString())))
            throw Exception(QStringLiteral("Vendor ") + checked.AsString().trimmed() + QStringLiteral(" not set up."));
    }

    // Runs as OnChange, after checkHostVendor has accepted the code, and leaves in the row the
    // same form that was looked up.
    void storeVendorKeyForm(TField& changed) { setupfields::storeReformatted(changed, FormatVendor(changed.AsString())); }

    bool itemOnFile(TtbDatabase* database, const QString& code)
    {
        TtbTable items(database);
        items.SetReadOnly(true);
        OpenTableOn(items, "itmmastr", "itemcode");
        return items.Locate(QStringLiteral("itemcode"), code.trimmed(), loCaseInsensitive);
    }

    QString itemDescription(TtbDatabase* database, const QString& code)
    {
        TtbTable items(database);
        items.SetReadOnly(true);
        OpenTableOn(items, "itmmastr", "itemcode");
        return items.Lookup(QStringLiteral("itemcode"), code.trimmed(), QStringLiteral("itemdescription")).toString();
    }

    // Whether another row of the same item than the one at hand names code
    // in field.
    bool otherRowHas(TtbTable& rows, const char* field, const QString& code)
    {
        // A second cursor on the same file, so that the scan does not move rows away from the
        // record being edited.
        TtbTable others(rows.Database());
        others.SetReadOnly(true);
        OpenTableOn(others, rows.TableName().toLatin1().constData(), "itemcode");
        const QString item = text(rows, "itemcode").trimmed();
        others.SetRange({ item }, { item });
        // An edited row meets itself in this scan, so its own record id is left out; otherwise
        // setting its code again would count as a duplicate. A row being inserted has no stored
        // record yet, so a match on any row counts.
        for (others.First(); !others.Eof(); others.Next())
            if (sameText(text(others, field), code)
                && (rows.State() != TDataSetState::dsEdit || others.GetBookmark().recordId != rows.GetBookmark().recordId))
                return true;
        return false;
    }

    // Shared by alternates and set members, which differ in field and messages. The handlers keep
    // references to rows and item, so both must live as long as the handlers can fire. field is
    // kept as a bare pointer and must last as long, which string literals do.
    void attachMemberRules(TtbTable& rows, TDataSet& item, const char* field, const QString& ownCode,
        const QString& duplicate)
    {
        rows.PrepareFields();
        rows.FieldByName(QLatin1String(field)).OnValidate = [&rows, &item, field, ownCode, duplicate](TField& checked) {
            const QString code = checked.AsString().trimmed();
            // Clearing the field is allowed at this point; AttachSetMemberRules refuses a blank
            // member when the row is posted.
            if (code.isEmpty())
                return;
            if (sameText(code, text(item, "itemcode")))
                throw Exception(ownCode);
            if (!itemOnFile(rows.Database(), code))
                throw Exception(QStringLiteral("Item does not exist."));
            if (otherRowHas(rows, field, code))
                throw Exception(duplicate);
        };
        rows.FieldByName(QLatin1String(field)).OnChange = [&rows](TField& changed) {
            // The code has passed validation by now, so the item is on file. The copy is cut to 29
            // characters, and clearing the code leaves the earlier description in place.
            if (!blank(changed.AsString()))
                rows.FieldByName(QStringLiteral("description"))
                    .SetAsString(itemDescription(rows.Database(), changed.AsString()).left(29));
        };
    }

}

void AttachUnitRowRules(TtbTable& units, TDataSet& item)
{
    units.PrepareFields();
    // Which rule applies depends on the row's unit at the moment the factor is set. With EA as the
    // stocking unit, a row for "ea" takes only 1, while a BOX row takes 12 or 0.5 but not 0 or -1.
    units.FieldByName(QStringLiteral("conversionfactor")).OnValidate = [&units, &item](TField& checked) {
        if (sameText(text(units, "alternativeuom"), text(item, "stockinguom"))) {
            if (checked.AsFloat() != 1)
                throw Exception(QStringLiteral("Stocking Unit of Measure conversion factor must be 1."));
        } else if (checked.AsFloat() <= 0) {
            throw Exception(QStringLiteral("Conversion factor must be greater than 0."));
        }
    };
    // The field check runs only when a factor is set, so a row whose factor was never entered is
    // caught here. A row without a unit then ends the save through EAbort, without a message.
    units.BeforePost = [](TDataSet& row) {
        if (number(row, "conversionfactor") <= 0)
            throw Exception(QStringLiteral("Conversion factor must be greater than 0."));
        if (blank(text(row, "alternativeuom")))
            throw EAbort();
    };
    // Waits for the post, so a refused row adds nothing to the standard list.
    units.AfterPost = [&units](TDataSet& row) {
        KeepStandardUnit(*units.Database(), text(row, "alternativeuom"), number(row, "conversionfactor"));
    };
    // Compares with the item's units as they are now, so such a row can go once the item has been
    // given another stocking or purchasing unit.
    units.BeforeDelete = [&item](TDataSet& row) {
        const QString unit = text(row, "alternativeuom");
        if (sameText(unit, text(item, "stockinguom")) || sameText(unit, text(item, "defaultpouom")))
            throw Exception(QStringLiteral(
                "You cannot delete a unit of measure that is being used as the Stocking UOM or Purchasing UOM."));
    };
    askOnDuplicate(units, QStringLiteral("This Unit of Measure already exists. Do you want to cancel this Unit of Measure"));
}

void PutStockingUnitRow(TtbDatabase& database, const QString& item, const QString& unit)
{
    if (blank(unit) || blank(item))
        return;
    TtbTable units(&database);
    OpenTableOn(units, "unitsofm", "itemcode;alternativeuom");
    if (units.Locate(QStringLiteral("itemcode;alternativeuom"), QVariantList { item.trimmed(), unit.trimmed() },
            loCaseInsensitive)) {
        // A factor of 1 needs no write. A stored 12 goes on to Edit and is set back to 1, and a
        // missing row is appended with its key.
        if (number(units, "conversionfactor") == 1)
            return;
        units.Edit();
    } else {
        units.Append();
        units.FieldByName(QStringLiteral("itemcode")).SetAsString(item.trimmed());
        units.FieldByName(QStringLiteral("alternativeuom")).SetAsString(unit.trimmed());
    }
    units.FieldByName(QStringLiteral("conversionfactor")).SetAsFloat(1);
    units.Post();
}

void PutPurchasingUnitRow(TtbDatabase& database, const QString& item, const QString& unit)
{
    if (blank(unit) || blank(item))
        return;
    TtbTable units(&database);
    OpenTableOn(units, "unitsofm", "itemcode;alternativeuom");
    // A row already there keeps its factor, whatever the standard list says; the list only
    // supplies a starting value.
    if (units.Locate(QStringLiteral("itemcode;alternativeuom"), QVariantList { item.trimmed(), unit.trimmed() },
            loCaseInsensitive))
        return;
    TtbTable standard(&database);
    standard.SetReadOnly(true);
    OpenTableOn(standard, "uom", "unit");
    // A unit listed at 12 gives 12, and one not listed gives 1. A listed conversion of 0 or less
    // is replaced by 1 when the row is written, which keeps the factor above 0.
    const double factor = standard.Locate(QStringLiteral("unit"), unit.trimmed(), loCaseInsensitive)
        ? number(standard, "defconversion")
        : 1.0;
    units.Append();
    units.FieldByName(QStringLiteral("itemcode")).SetAsString(item.trimmed());
    units.FieldByName(QStringLiteral("alternativeuom")).SetAsString(unit.trimmed());
    units.FieldByName(QStringLiteral("conversionfactor")).SetAsFloat(factor > 0 ? factor : 1.0);
    units.Post();
}

void KeepStandardUnit(TtbDatabase& database, const QString& unit, double factor)
{
    if (blank(unit))
        return;
    TtbTable standard(&database);
    OpenTableOn(standard, "uom", "unit");
    // The first factor to arrive stays: once BOX is listed at 12, another item that stores BOX at
    // 24 leaves the list unchanged.
    if (standard.Locate(QStringLiteral("unit"), unit.trimmed(), loCaseInsensitive))
        return;
    standard.Append();
    standard.FieldByName(QStringLiteral("unit")).SetAsString(unit.trimmed());
    standard.FieldByName(QStringLiteral("defconversion")).SetAsFloat(factor);
    standard.Post();
}

int FillStandardUnitsFromItems(TtbDatabase& database)
{
    TtbTable standard(&database);
    OpenTableOn(standard, "uom", "unit");
    if (!standard.IsEmpty())
        return 0;
    TtbTable units(&database);
    units.SetReadOnly(true);
    OpenTableOn(units, "unitsofm");
    // Holds the units already added, in upper case, so EA, ea and Box give two rows. Without it a
    // second spelling would be appended as another entry.
    QSet<QString> listed;
    // A Post that throws leaves before Commit, so no half-filled list remains. Such a list would
    // no longer be empty, and later calls would return 0 without completing it.
    TransactionGuard transaction(database);
    for (units.First(); !units.Eof(); units.Next()) {
        const QString unit = text(units, "alternativeuom").trimmed();
        if (unit.isEmpty() || listed.contains(unit.toUpper()))
            continue;
        listed.insert(unit.toUpper());
        standard.Append();
        standard.FieldByName(QStringLiteral("unit")).SetAsString(unit);
        standard.FieldByName(QStringLiteral("defconversion")).SetAsFloat(number(units, "conversionfactor"));
        standard.Post();
    }
    transaction.Commit();
    return int(listed.size());
}

void AttachVendorRowRules(TtbTable& vendors)
{
    vendors.PrepareFields();
    TField& vendor = vendors.FieldByName(QStringLiteral("supplier"));
    // The key test comes first, so changing the vendor of a stored row gives that message even
    // when the new code is unknown too.
    vendor.OnValidate = [](TField& checked) {
        keepStoredKey(checked, QStringLiteral("You cannot change the vendor code."));
        checkHostVendor(checked);
    };
    vendor.OnChange = storeVendorKeyForm;
    vendors.BeforePost = [](TDataSet& row) {
        if (blank(text(row, "itemcode")) || blank(text(row, "supplier")))
            throw EAbort();
    };
    askOnDuplicate(vendors, QStringLiteral("This vendor Record already exists. Do you want to cancel this vendor Record"));
}

void MakePreferredVendor(TtbDatabase& database, const QString& item, const QString& vendor)
{
    TtbTable vendors(&database);
    OpenTableOn(vendors, "icsuppitms", "itemcode;supplier");
    vendors.SetRange({ item.trimmed() }, { item.trimmed() });
    // One transaction: a failure part-way must not leave the item without
    // its preferred vendor.
    TransactionGuard transaction(database);
    // Each row is brought to the state it should have: with A preferred and B asked for, A is
    // cleared, B is set, and a C that is already clear is not written. No row is added, so a
    // vendor the item does not have leaves it with none preferred.
    for (vendors.First(); !vendors.Eof(); vendors.Next()) {
        const bool preferred = sameText(text(vendors, "supplier"), vendor);
        if (vendors.FieldByName(QStringLiteral("preferred")).AsBoolean() == preferred)
            continue;
        vendors.Edit();
        vendors.FieldByName(QStringLiteral("preferred")).SetAsBoolean(preferred);
        vendors.Post();
    }
    transaction.Commit();
}

void AttachContractRules(TtbTable& contracts)
{
    contracts.PrepareFields();
    const QString noLocation = QStringLiteral("You must enter a valid location for this vendor");
    const QString noVendor = QStringLiteral("You must enter a valid vendor for this record");
    // The message texts are copied into the handlers because these locals end with the function;
    // contracts is held by reference.
    contracts.FieldByName(QStringLiteral("LOCATION")).OnValidate = [&contracts, noLocation](TField& checked) {
        keepStoredKey(checked, QStringLiteral("You cannot change the location code."));
        const QString location = checked.AsString().trimmed();
        if (location.isEmpty())
            throw Exception(noLocation);
        TtbTable locations(contracts.Database());
        locations.SetReadOnly(true);
        OpenTableOn(locations, "location", "location");
        if (!locations.Locate(QStringLiteral("location"), location, loCaseInsensitive))
            throw Exception(location + QStringLiteral(" is not a valid location.\nPlease select a location from the drop down list"));
    };
    TField& vendor = contracts.FieldByName(QStringLiteral("SUPPLIER"));
    vendor.OnValidate = [&contracts, noLocation](TField& checked) {
        keepStoredKey(checked, QStringLiteral("You cannot change the vendor code."));
        checkHostVendor(checked);
        // Only a reminder: the vendor is accepted without a location, and BeforePost stops the row
        // if the location is still blank.
        if (blank(text(contracts, "LOCATION")))
            dialogs().showMessage(noLocation);
    };
    vendor.OnChange = storeVendorKeyForm;
    // Names the first missing key part of a new contract, location before vendor, and shows at
    // most one message. It does not refuse the value being set.
    const auto remind = [&contracts, noLocation, noVendor] {
        if (contracts.State() != TDataSetState::dsInsert)
            return;
        if (blank(text(contracts, "LOCATION")))
            dialogs().showMessage(noLocation);
        else if (blank(text(contracts, "SUPPLIER")))
            dialogs().showMessage(noVendor);
    };
    // One handler body serves both dates, told apart by field, which points to a string literal
    // and so stays valid after the loop.
    for (const char* field : { "startdate", "enddate" })
        contracts.FieldByName(QLatin1String(field)).OnValidate = [&contracts, remind, field](TField& checked) {
            // The date being set is read from checked and the other one from the row, so the pair
            // is compared as it will stand. Equal dates pass, and so does a pair with either date
            // missing.
            const QDate start = qstrcmp(field, "startdate") == 0
                ? checked.AsDate()
                : contracts.FieldByName(QStringLiteral("startdate")).AsDate();
            const QDate end = qstrcmp(field, "enddate") == 0
                ? checked.AsDate()
                : contracts.FieldByName(QStringLiteral("enddate")).AsDate();
            if (end.isValid() && start.isValid() && start > end)
                throw Exception(QStringLiteral("Begin date must be earlier than end date."));
            remind();
        };
    // Stricter than the dates: on a new contract the quote number is refused until location and
    // vendor are filled in.
    contracts.FieldByName(QStringLiteral("quoteno")).OnValidate = [&contracts, noLocation, noVendor](TField&) {
        if (contracts.State() != TDataSetState::dsInsert)
            return;
        if (blank(text(contracts, "LOCATION")))
            throw Exception(noLocation);
        if (blank(text(contracts, "SUPPLIER")))
            throw Exception(noVendor);
    };
    contracts.BeforePost = [](TDataSet& row) {
        if (blank(text(row, "ITEMCODE")) || blank(text(row, "LOCATION")) || blank(text(row, "SUPPLIER")))
            throw EAbort();
    };
    askOnDuplicate(contracts, QStringLiteral("This vendor already exists. Do you want to cancel this Vendor"));
}

int PurgeContracts(TtbDatabase& database, const QString& item, const QDate& to)
{
    TtbTable contracts(&database);
    OpenTableOn(contracts, "iccontract", "ITEMCODE;LOCATION;SUPPLIER");
    contracts.SetRange({ item.trimmed() }, { item.trimmed() });
    int purged = 0;
    TransactionGuard transaction(database);
    contracts.First();
    // Delete leaves the cursor on the row that followed, so only a kept row calls Next; a Next
    // after Delete would skip a contract.
    while (!contracts.Eof()) {
        const QDate end = contracts.FieldByName(QStringLiteral("enddate")).AsDate();
        // A contract ending on `to` itself is deleted. One without a valid and plausible end date
        // stays, since nothing shows that it has ended.
        if (end.isValid() && IsPlausibleDate(end) && end <= to) {
            contracts.Delete();
            ++purged;
        } else {
            contracts.Next();
        }
    }
    transaction.Commit();
    return purged;
}

void AttachItemLocationRules(TtbTable& locations)
{
    locations.PrepareFields();
    locations.FieldByName(QStringLiteral("location")).OnValidate
        = [](TField& checked) { keepStoredKey(checked, QStringLiteral("You cannot change the location code.")); };
    TField& vendor = locations.FieldByName(QStringLiteral("defaultvendor"));
    // Unlike the location, the default vendor may change on a stored row or be left blank, so
    // keepStoredKey is not used.
    vendor.OnValidate = checkHostVendor;
    vendor.OnChange = storeVendorKeyForm;
    locations.BeforePost = [](TDataSet& row) {
        if (blank(text(row, "itemcode")) || blank(text(row, "location")))
            throw EAbort();
    };
    // Either figure alone blocks the delete, and so does a negative one: quantity 0 with value -2
    // is refused.
    locations.BeforeDelete = [](TDataSet& row) {
        if (number(row, "qtyonhand") != 0 || number(row, "valueonhand") != 0)
            throw Exception(QStringLiteral("Cannot delete a location with either a value or a quantity balance."));
    };
    askOnDuplicate(locations, QStringLiteral("This Location already exists. Do you want to cancel this Location"));
}

void AttachAlternateRules(TtbTable& alternates, TDataSet& item)
{
    attachMemberRules(alternates, item, "alternate",
        QStringLiteral("Alternate Item cannot be the same as the master item."),
        QStringLiteral("Alternate item  already exists."));
}

void AttachSetMemberRules(TtbTable& members, TDataSet& item)
{
    attachMemberRules(members, item, "setitem", QStringLiteral("Set member cannot be the same as the master item."),
        QStringLiteral("This item already exists in the set"));
    // The field rule lets an empty code through, so it is caught here, with a message rather than
    // a quiet stop.
    members.BeforePost = [](TDataSet& row) {
        if (blank(text(row, "setitem")))
            throw Exception(QStringLiteral("Item code field must contain a valid item code."));
    };
}

}
