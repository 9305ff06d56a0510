#pragma once
// The rules behind the vendor details of an order: an alternate address of
// the vendor (APVSHIPTO) taken into the order, and the captions of the four
// insurance blocks of a host vendor. Order entry chooses an address through
// POEntryData::ChooseAlternateAddress; other documents with a vendor address
// pass their own store.

#include <array>

#include <QString>
#include <QStringList>

class TDataSet;
class TtbDatabase;

// One alternate address as the order takes it.
struct AlternateAddress {
    QString code, name, address1, address2, city, state, zip, fax, phone, email;
};

// The address of shipTo's current record.
AlternateAddress ReadAlternateAddress(const TDataSet& shipTo);

// The header fields an address fills, in AlternateAddress order from name
// on: the city becomes the third address line; the address's own third
// line is not used.
struct VendorAddressFields {
    QString name = QStringLiteral("supname");
    QString address1 = QStringLiteral("supadd1");
    QString address2 = QStringLiteral("supadd2");
    QString address3 = QStringLiteral("supadd3");
    QString state = QStringLiteral("supaddstate");
    QString zip = QStringLiteral("supaddzip");
    QString fax = QStringLiteral("supfaxno");
    QString phone = QStringLiteral("supphone");
    QString email = QStringLiteral("supemail");
};

// Writes address into header (in edit or insert state), each text cut to
// its field.
void PutAlternateAddress(
    TDataSet& header, const AlternateAddress& address, const VendorAddressFields& fields = {});

// The address as a change order's vendor details take it: name, two
// address lines, then the city (its first 30 characters), state and zip,
// blank between each, as the third line; fax, phone and e-mail. Each text
// is cut to its field of header (POHEADER, in edit or insert state).
void PutChangeOrderVendorAddress(TDataSet& header, const AlternateAddress& address);

// The host vendor's two contacts: VCNAME1, VCTELE1, VCNAME2, VCTELE2, each
// trimmed; empty texts without the host's vendor file or such a vendor.
QStringList HostVendorContacts(const QString& vendor);

// The caption of insurance block type (1 general liability, 2 automobile,
// 3 workers' compensation, 4 umbrella): description + " Insurance" when
// description is set, else the built-in name.
QString InsuranceBlockCaption(int type, const QString& description);

// The four captions as SYSDESC instype1..instype4 give them now (read
// through a table of its own on database).
std::array<QString, 4> InsuranceBlockCaptions(TtbDatabase& database);
