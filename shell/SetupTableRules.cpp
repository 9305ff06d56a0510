/*
 * Hangs the checks of the setup lists on their tables as handlers, so that they run wherever a row
 * is edited or posted, not in the windows. Field handlers check and reformat single entries,
 * BeforePost refuses incomplete rows by throwing, and OnPostError turns a failed post into a
 * message. Job and vendor entries are looked up in the host tables shared through KQJCDM and
 * KQAPDM, which are opened on first use and left open. The remaining functions number and fill new
 * vendor addresses and settle a row left pending at closing.
 */
#include "shell/SetupTableRules.h"

#include <set>
#include <tuple>

#include "data/Uutils.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DialogService.h"

namespace {

// Trimmed, so a field holding only blanks counts as empty in every check that uses this.
QString text(const TDataSet& table, const char* field)
{
    return table.FieldByName(QLatin1String(field)).AsString().trimmed();
}

bool editing(const TDataSet& table)
{
    return table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert;
}

// Takes the table's single BeforePost slot, so a table using this can't have another handler
// there. The handler keeps the field pointer itself, not a copy of the text: pass a string
// literal.
void requireCode(TtbTable& table, const char* field, const QString& refusal)
{
    table.BeforePost = [field, refusal](TDataSet& dataSet) {
        if (text(dataSet, field).isEmpty())
            throw Exception(refusal);
    };
}

// Whether a host record with the key exists; the shared table does not move.
bool hostRecordExists(TtbTable* table, const char* keyField, const QString& key)
{
    if (table == nullptr)
        return false;
    if (!table->Active())
        table->Open();
    // Asks for the key field itself, so that a null result means no such record and not a record
    // whose other field is blank.
    return !table->Lookup(QLatin1String(keyField), key, QLatin1String(keyField)).isNull();
}

// Gives an empty text for a missing table, a blank key and an unknown key alike, so callers can
// put the result straight into a field.
QString hostValue(TtbTable* table, const char* keyField, const QString& key, const char* resultField)
{
    if (table == nullptr || key.trimmed().isEmpty())
        return {};
    if (!table->Active())
        table->Open();
    return table->Lookup(QLatin1String(keyField), key, QLatin1String(resultField)).toString().trimmed();
}

// Null while the host data module does not exist; the two lookups above then report nothing found
// instead of failing.
TtbTable* hostJobs() { return KQJCDM != nullptr ? &KQJCDM->JOBS1 : nullptr; }
TtbTable* hostVendors() { return KQAPDM != nullptr ? &KQAPDM->KQSUPPLIERS : nullptr; }

}

void AttachStdTextRules(TtbTable& stdText)
{
    stdText.BeforePost = [](TDataSet& dataSet) {
        TField& code = dataSet.FieldByName(QStringLiteral("stdtextcode"));
        // Only a stored row has a code to protect; a row being inserted may still change its own.
        // The comparison ignores outer blanks but not letter case, so retyping NET as net is
        // refused too.
        if (dataSet.State() == TDataSetState::dsEdit
            && code.AsString().trimmed() != code.OldValue().toString().trimmed()) {
            // The stored code goes back before the throw, so the refused row no longer carries the
            // changed one.
            code.SetValue(code.OldValue());
            throw Exception(QStringLiteral("You cannot modify an existing code. You must delete the record "
                                           "first and then add a new record."));
        }
        if (code.AsString().trimmed().isEmpty())
            throw Exception(QStringLiteral("Code cannot be blank!"));
        // Stored trimmed and in capitals: " net " becomes "NET".
        code.SetAsString(code.AsString().trimmed().toUpper());
    };
}

void AttachTermsRules(TtbTable& terms)
{
    requireCode(terms, "termscode", QStringLiteral("\"Code\" field cannot be blank, please enter a Code"));
}

void AttachRetentionRules(TtbTable& retentions)
{
    requireCode(retentions, "retrulecode", QStringLiteral("Retainage code cannot be blank."));
    // The table is not open yet, so its fields must be created before FieldByName can hand them
    // out for the handlers below.
    retentions.PrepareFields();
    const std::tuple<const char*, const char*, int> ranges[]
        = { { "parameter1", "Retainage %", 100 }, { "parameter2", "Proportion", 100 },
              { "parameter3", "Final %", 100 }, { "parameter4", "Period", 99999 } };
    // Captured by name: the fuzzing build's clang captures no structured binding.
    for (const auto& [field, caption, most] : ranges)
        retentions.FieldByName(QLatin1String(field)).OnValidate
            = [caption = caption, most = most](TField& value) {
                  // Both limits are allowed: for Proportion, 0 and 100 pass while 100.5 and -1 are
                  // refused.
                  if (value.AsFloat() < 0 || value.AsFloat() > most)
                      throw Exception(
                          QStringLiteral("%1 is not a valid value for %2. The allowed range is 0 to %3.")
                              .arg(value.AsFloat())
                              .arg(QLatin1String(caption))
                              .arg(most));
              };
    retentions.OnPostError = [](TDataSet&, const EDatabaseError& error, TDataAction& action) {
        // Any other error leaves the action untouched and so takes the table's usual course.
        if (error.status() != BtrieveStatus::DuplicateKey)
            return;
        dialogs().error(QStringLiteral("Retainage code must be unique."));
        action = TDataAction::daAbort;
    };
}

// Post runs the table's BeforePost, so a refusal there reaches the caller as an exception with the
// row not stored.
void StoreOrDropPendingRow(TDataSet& table, bool keep)
{
    if (!editing(table))
        return;
    if (keep)
        table.Post();
    else
        table.Cancel();
}

QString NextShipToCode(TtbDatabase& database, const QString& vendor)
{
    // Seven characters leave room for the three digits in a code of ten. The range below uses the
    // vendor as passed, since it must match the stored key form.
    const QString prefix = vendor.trimmed().left(7);
    TtbTable shipTo(&database);
    shipTo.SetTableName(QStringLiteral("apvshipto"));
    // This index sorts a vendor's addresses by code, so the last row read in the loop holds the
    // highest code.
    shipTo.SetIndexName(QStringLiteral(" 0 - vendorid+shiptocode"));
    shipTo.SetReadOnly(true);
    shipTo.Open();
    shipTo.SetRange({ vendor }, { vendor });
    std::set<int> used;
    QString highestCode;
    bool any = false;
    for (shipTo.First(); !shipTo.Eof(); shipTo.Next()) {
        const QString code = text(shipTo, "shiptocode");
        highestCode = code;
        any = true;
        bool number = false;
        const int value = code.right(3).toInt(&number);
        if (number && code.length() >= 3)
            used.insert(value);
    }
    int highest = 0;
    if (any) {
        bool number = false;
        const int value = highestCode.right(3).toInt(&number);
        // An ending that is not a number counts as 1, so 2 is tried first.
        highest = number && highestCode.length() >= 3 ? value : 1;
    }
    int next = highest + 1;
    // The highest code by text need not carry the highest number, because its leading characters
    // may differ, so the successor can be taken. With endings 001, 003 and 999 the successor is
    // 1000, and the search gives 002. Here 0 means none found.
    if (next > 999 || used.count(next) > 0) {
        next = 0;
        for (int candidate = 1; candidate <= 999 && next == 0; ++candidate)
            if (used.count(candidate) == 0)
                next = candidate;
    }
    if (next == 0)
        throw Exception(
            QStringLiteral("Vendor %1 has no free alternate address code left: all 999 are in use.")
                .arg(vendor.trimmed()));
    // Padded to three digits: vendor ACME with 7 gives ACME007.
    return prefix + QStringLiteral("%1").arg(next, 3, 10, QLatin1Char('0'));
}

void AppendShipTo(TtbTable& shipTo, const QString& vendor, bool copyHostAddress)
{
    // Found before the table is touched: when no number is free, the exception leaves no half-made
    // row behind.
    const QString code = copyHostAddress ? NextShipToCode(*shipTo.Database(), vendor) : QString();
    shipTo.CheckBrowseMode();
    shipTo.Append();
    shipTo.FieldByName(QStringLiteral("vendorid")).SetAsString(vendor);
    if (!copyHostAddress)
        return;
    shipTo.FieldByName(QStringLiteral("shiptocode")).SetAsString(code);
    const std::pair<const char*, const char*> fields[]
        = { { "shiptoname", "VNAME" }, { "shiptoadd1", "VADDR1" }, { "shiptoadd2", "VADDR2" },
              { "shiptocity", "VCITY" }, { "shiptostate", "VSTATE" }, { "shiptozip", "VZIP" },
              { "shiptophone", "VPHONE" }, { "shiptofax", "VFAX" } };
    for (const auto& [field, host] : fields) {
        TField& target = shipTo.FieldByName(QLatin1String(field));
        // Host texts may be longer than the local field, so each is cut to its size.
        target.SetAsString(hostValue(hostVendors(), "VENDOR", vendor, host).left(target.Size()));
    }
}

QString FindHostVendor(const QString& entry)
{
    const QString typed = entry.trimmed();
    if (typed.isEmpty())
        return {};
    // The entry is tried untrimmed first, because a key picked from a list may already carry its
    // padding.
    if (hostRecordExists(hostVendors(), "VENDOR", entry))
        return entry;
    const QString key = FormatVendor(typed);
    return hostRecordExists(hostVendors(), "VENDOR", key) ? key : QString();
}

QString InvalidPriceListMessage(const QString& entry)
{
    return entry
        + QStringLiteral(" is no a valid price list\nSelect a valid price list from the drop down list");
}

// The handlers hold priceCodes by reference, so it must outlive their use by jobPrices.
void AttachJobPriceListRules(TtbTable& jobPrices, TtbTable& priceCodes)
{
    jobPrices.AddCalculatedField(QStringLiteral("JobDesc"), TFieldType::ftString, 30);
    jobPrices.AddCalculatedField(QStringLiteral("PriceListDesc"), TFieldType::ftString, 25);
    jobPrices.AddCalculatedField(QStringLiteral("VendorName"), TFieldType::ftString, 30);
    jobPrices.PrepareFields();
    jobPrices.OnCalcFields = [&priceCodes](TDataSet& row) {
        row.FieldByName(QStringLiteral("JobDesc"))
            .SetAsString(hostValue(hostJobs(), "JOB", text(row, "job"), "JDESC"));
        row.FieldByName(QStringLiteral("VendorName"))
            .SetAsString(hostValue(hostVendors(), "VENDOR", text(row, "vendor"), "VNAME"));
        const QString code = text(row, "pricelist");
        // Unlike the price list check below, this doesn't open the codes; the description stays
        // empty while they are closed.
        row.FieldByName(QStringLiteral("PriceListDesc"))
            .SetAsString(code.isEmpty() || !priceCodes.Active()
                    ? QString()
                    : priceCodes
                          .Lookup(QStringLiteral("pricelistcode"), code, QStringLiteral("pricelistdesc"))
                          .toString()
                          .trimmed());
    };
    TField& job = jobPrices.FieldByName(QStringLiteral("job"));
    // The entry may still be as typed, so it is put in key form for the lookup only; OnChange then
    // rewrites the field itself.
    job.OnValidate = [](TField& field) {
        const QString entry = field.AsString().trimmed();
        if (!entry.isEmpty() && !hostRecordExists(hostJobs(), "JOB", FormatJob(entry)))
            throw Exception(QStringLiteral("Job does not exist!"));
    };
    job.OnChange = [](TField& field) {
        const QString entry = field.AsString();
        // Setting the text changes the field again; the comparison ends that repetition once the
        // entry equals its key form.
        if (!entry.trimmed().isEmpty() && entry != FormatJob(entry))
            field.SetAsString(FormatJob(entry));
    };
    TField& vendor = jobPrices.FieldByName(QStringLiteral("vendor"));
    vendor.OnValidate = [](TField& field) {
        const QString entry = field.AsString().trimmed();
        if (!entry.isEmpty() && !hostRecordExists(hostVendors(), "VENDOR", FormatVendor(entry)))
            throw Exception(QStringLiteral("Invalid Vendor Code"));
    };
    vendor.OnChange = [](TField& field) {
        const QString entry = field.AsString();
        if (!entry.trimmed().isEmpty() && entry != FormatVendor(entry))
            field.SetAsString(FormatVendor(entry));
    };
    jobPrices.FieldByName(QStringLiteral("pricelist")).OnValidate = [&priceCodes](TField& field) {
        const QString entry = field.AsString().trimmed();
        // A blank passes here so that the cell can be cleared while editing; BeforePost refuses it
        // when the row is stored.
        if (entry.isEmpty())
            return;
        if (!priceCodes.Active())
            priceCodes.Open();
        if (priceCodes.Lookup(QStringLiteral("pricelistcode"), entry, QStringLiteral("pricelistcode"))
                .isNull())
            throw Exception(InvalidPriceListMessage(entry));
    };
    jobPrices.BeforePost = [](TDataSet& row) {
        if (text(row, "pricelist").isEmpty())
            throw Exception(QStringLiteral("Select a valid price list from the drop down list"));
    };
    jobPrices.OnPostError = [](TDataSet& row, const EDatabaseError& error, TDataAction& action) {
        if (error.status() != BtrieveStatus::DuplicateKey)
            return;
        dialogs().error(QStringLiteral("Only one Price List can be applied to each Job."));
        // The repeated row is dropped here, whereas a repeated retainage code stays for
        // correction.
        row.Cancel();
        action = TDataAction::daAbort;
    };
}

void CloseJobPriceList(TtbTable& jobPrices)
{
    // Both fields are read before the state is checked, so the table needs its fields even when
    // nothing is pending.
    StoreOrDropPendingRow(
        jobPrices, !text(jobPrices, "job").isEmpty() && !text(jobPrices, "pricelist").isEmpty());
}

void AttachCustomListRules(TtbTable& list)
{
    list.OnPostError = [](TDataSet&, const EDatabaseError& error, TDataAction& action) {
        // Every failed post is handled here, not just duplicates; others show the error's own
        // text.
        const QString reason = error.status() == BtrieveStatus::DuplicateKey
            ? QStringLiteral("the list already holds this value.")
            : error.message();
        dialogs().error(QStringLiteral("This entry was not stored: ") + reason);
        action = TDataAction::daAbort;
    };
}
