/*
 * Carries a vendor's alternate address from a table record into an order header, and looks up the
 * vendor's contacts and insurance captions. The record becomes an AlternateAddress, which is
 * written field by field through put. ChooseAlternateAddress adds a lock, a transaction and a way
 * back around that write, so that a stored order's header and its ship-to code change together.
 */
#include "orders/VendorDetails.h"

#include <algorithm>

#include "data/host/UKQAPDM.h"
#include "orders/POEntryData.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"

namespace {

QString trimmedText(const TDataSet& table, const char* field)
{
    return table.FieldByName(QLatin1String(field)).AsString().trimmed();
}

// Cuts value to the field's Size: a 35-character name in a field of 30 loses its last five
// characters. A field reporting size 0 would get an empty text.
void put(TDataSet& table, const QString& field, const QString& value)
{
    TField& target = table.FieldByName(field);
    target.SetAsString(value.left(target.Size()));
}

}

AlternateAddress ReadAlternateAddress(const TDataSet& shipTo)
{
    // The texts fill the struct by position, and since all are QString, a swapped pair would still
    // compile.
    return { trimmedText(shipTo, "shiptocode"), trimmedText(shipTo, "shiptoname"),
        trimmedText(shipTo, "shiptoadd1"), trimmedText(shipTo, "shiptoadd2"),
        trimmedText(shipTo, "shiptocity"), trimmedText(shipTo, "shiptostate"),
        trimmedText(shipTo, "shiptozip"), trimmedText(shipTo, "shiptofax"),
        trimmedText(shipTo, "shiptophone"), trimmedText(shipTo, "shiptoemail") };
}

void PutAlternateAddress(TDataSet& header, const AlternateAddress& address, const VendorAddressFields& fields)
{
    put(header, fields.name, address.name);
    put(header, fields.address1, address.address1);
    put(header, fields.address2, address.address2);
    put(header, fields.address3, address.city);
    put(header, fields.state, address.state);
    put(header, fields.zip, address.zip);
    put(header, fields.fax, address.fax);
    put(header, fields.phone, address.phone);
    put(header, fields.email, address.email);
}

void PutChangeOrderVendorAddress(TDataSet& header, const AlternateAddress& address)
{
    const VendorAddressFields fields;
    put(header, fields.name, address.name);
    put(header, fields.address1, address.address1);
    put(header, fields.address2, address.address2);
    // The city is cut before joining, so that a long one cannot push out state and zip:
    // "Springfield", "IL" and "62701" give "Springfield IL 62701".
    put(header, fields.address3,
        address.city.left(30) + QLatin1Char(' ') + address.state + QLatin1Char(' ') + address.zip);
    put(header, fields.fax, address.fax);
    put(header, fields.phone, address.phone);
    put(header, fields.email, address.email);
}

QStringList HostVendorContacts(const QString& vendor)
{
    QStringList contacts(4);
    if (KQAPDM == nullptr || vendor.trimmed().isEmpty())
        return contacts;
    TtbTable& vendors = KQAPDM->KQSUPPLIERS;
    if (!vendors.Active())
        vendors.Open();
    const QVariantList values
        = vendors.Lookup(QStringLiteral("VENDOR"), vendor, QStringLiteral("VCNAME1;VCTELE1;VCNAME2;VCTELE2"))
              .toList();
    // value(n) gives an empty variant past the end of the list, so a vendor not found leaves four
    // empty texts.
    for (int n = 0; n < 4; ++n)
        contacts[n] = values.value(n).toString().trimmed();
    return contacts;
}

QString InsuranceBlockCaption(int type, const QString& description)
{
    static const char* const builtIn[] = { "General Liability Insurance", "Automobile Insurance",
        "Workers Compensation Insurance", "Umbrella Insurance" };
    if (!description.trimmed().isEmpty())
        return description.trimmed() + QStringLiteral(" Insurance");
    // Types outside 1 to 4 take the nearest name: 0 gives general liability, 7 umbrella.
    return QLatin1String(builtIn[std::clamp(type, 1, 4) - 1]);
}

std::array<QString, 4> InsuranceBlockCaptions(TtbDatabase& database)
{
    TtbTable sysdesc(&database);
    sysdesc.SetTableName(QStringLiteral("sysdesc"));
    sysdesc.SetReadOnly(true);
    sysdesc.Open();
    sysdesc.First();
    std::array<QString, 4> captions;
    for (int type = 1; type <= 4; ++type)
        captions[std::size_t(type - 1)] = InsuranceBlockCaption(type,
            sysdesc.IsEmpty() ? QString()
                              : sysdesc.FieldByName(QStringLiteral("instype%1").arg(type)).AsString());
    return captions;
}

void POEntryData::ChooseAlternateAddress(const AlternateAddress& address)
{
    const bool inserting = HeaderInserting();
    // A stored order is claimed first: another workstation's claim refuses
    // the change before anything moves.
    if (!inserting)
        LockOrder();
    const VendorAddressFields fields;
    const QStringList names { fields.name, fields.address1, fields.address2, fields.address3, fields.state,
        fields.zip, fields.fax, fields.phone, fields.email };
    // before[n] belongs to names[n]. The list must cover each field PutAlternateAddress writes, or
    // a failed change would leave the new value in the one left out.
    std::vector<QVariant> before;
    for (const QString& name : names)
        before.push_back(POHeader.FieldByName(name).Value());
    bool headerPosted = false;
    try {
        // The guard lives inside the try block, so it is already gone when the handler below
        // refreshes the tables.
        TransactionGuard transaction(*POHeader.Database());
        if (POHeader.State() == TDataSetState::dsBrowse)
            POHeader.Edit();
        PutAlternateAddress(POHeader, address, fields);
        // A new order is stored by the header's own rules later; a stored
        // one takes the address now, with its ship-to code.
        if (!inserting) {
            POHeader.Post();
            // Set only after Post succeeds: if Post throws, the header is still being edited and
            // its old values are put back one by one.
            headerPosted = true;
        }
        SetMiscField(QStringLiteral("vendshipto"), address.code);
        transaction.Commit();
    } catch (...) {
        if (pohmisc.State() != TDataSetState::dsBrowse && pohmisc.State() != TDataSetState::dsInactive)
            pohmisc.Cancel();
        pohmisc.Refresh();
        if (headerPosted) {
            // A posted header has to be read again, while one still in edit or insert gets back
            // just the address fields and keeps the user's other entries.
            POHeader.Refresh();
        } else if (POHeader.State() == TDataSetState::dsEdit || POHeader.State() == TDataSetState::dsInsert) {
            for (qsizetype n = 0; n < names.size(); ++n)
                POHeader.FieldByName(names[n]).SetValue(before[std::size_t(n)]);
        }
        throw;
    }
}
