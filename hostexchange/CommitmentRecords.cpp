/*
 * Builds the text records of commitments for the host's import: orders (C), their lines (CI),
 * change orders (CCO) and change order lines (CCOI). Each builder starts an ImportRecord with its
 * type and the order it concerns, appends the fields one after another and returns the finished
 * line. A field is known by its position alone, so a value that does not apply is written empty
 * wherever other fields follow. The settings bring the date format, the present moment and the
 * lookups for retention and units.
 */
#include "hostexchange/CommitmentRecords.h"

#include "data/Money.h"
#include "data/Uutils.h"
#include "hostexchange/ImportRecord.h"
#include "orders/OrderRecords.h"
#include "platform/db/DataSet.h"

namespace {

using namespace ImportForms;
using namespace Qt::StringLiterals;

// Names are static literals: the data set finds a field by where its name
// lies before hashing it.
const TField& recordField(const TDataSet& data, const QString& name) { return data.FieldByName(name); }
QString recordText(const TDataSet& data, const QString& name) { return recordField(data, name).AsString(); }
// Cuts without trimming, so leading blanks count towards the limit.
QString firstOf(const TDataSet& data, const QString& name, int count) { return recordText(data, name).left(count); }
double recordReal(const TDataSet& data, const QString& name) { return recordField(data, name).AsFloat(); }
// A null field becomes an invalid date here instead of whatever its value would convert to, which
// leaves it to the date formatting to treat it as none.
QDate recordDay(const TDataSet& data, const QString& name)
{
    const TField& field = recordField(data, name);
    return field.IsNull() ? QDate() : field.AsDateTime().date();
}
// Keeps the time of day, unlike recordDay, and gives an invalid moment for null.
QDateTime recordMoment(const TDataSet& data, const QString& name)
{
    const TField& field = recordField(data, name);
    return field.IsNull() ? QDateTime() : field.AsDateTime();
}

// What a refusal names; made for every record, so joined rather than formatted.
QString orderSubject(const QString& order) { return u"order "_s + order.trimmed(); }
QString orderSubject(const TDataSet& data) { return orderSubject(recordText(data, u"ponumber"_s)); }

// The subcontract details after field 28, in file order.
enum class Detail { Quoted, Date, Amount, Flag };
// Pairs a field with the way it is written, so that subcontractDetails needs one loop instead of a
// call for each field.
struct DetailField {
    const char* name;
    Detail kind;
};
// The order of the entries is the order in the record: an entry added or removed in the middle
// shifts all that follow.
constexpr DetailField kDetails[] = {
    { "snotfdt", Detail::Date }, { "sschsd", Detail::Date }, { "sactsd", Detail::Date },
    { "sschcd", Detail::Date }, { "sactcd", Detail::Date }, { "swcco", Detail::Quoted },
    { "swcpcy", Detail::Quoted }, { "swceffd", Detail::Date }, { "swcexpd", Detail::Date },
    { "swclim", Detail::Amount }, { "satco", Detail::Quoted }, { "satpcy", Detail::Quoted },
    { "sateffd", Detail::Date }, { "satexpd", Detail::Date }, { "satlim", Detail::Amount },
    { "sglco", Detail::Quoted }, { "sglpcy", Detail::Quoted }, { "sgleffd", Detail::Date },
    { "sglexpd", Detail::Date }, { "sgllim", Detail::Amount }, { "sumco", Detail::Quoted },
    { "sumpcy", Detail::Quoted }, { "sumeffd", Detail::Date }, { "sumexpd", Detail::Date },
    { "sumlim", Detail::Amount }, { "scvap", Detail::Quoted }, { "scissby", Detail::Quoted },
    { "scsgnby", Detail::Quoted }, { "scsgndt", Detail::Date }, { "svvapdt", Detail::Date },
    { "svvaprc", Detail::Flag }, { "svvap", Detail::Quoted }, { "svvapsb", Detail::Quoted },
    { "svvapsd", Detail::Date }, { "scissdt", Detail::Date }, { "sciss", Detail::Flag },
    { "ssgncdt", Detail::Date }, { "ssgncr", Detail::Flag }, { "sinscdt", Detail::Date },
    { "sinscr", Detail::Flag }, { "smsccl1", Detail::Flag }, { "smscdt1", Detail::Date },
    { "smsccl2", Detail::Flag }, { "smscdt2", Detail::Date }, { "smsccl3", Detail::Flag },
    { "smscdt3", Detail::Date }, { "smsccl4", Detail::Flag }, { "smscdt4", Detail::Date },
    { "sprbreq", Detail::Flag }, { "sprbddt", Detail::Date }, { "sprbrec", Detail::Flag },
    { "sprbamt", Detail::Amount }, { "sprbsur", Detail::Quoted }, { "sprbcnt", Detail::Quoted },
    { "sprbphn", Detail::Quoted }, { "spmbreq", Detail::Flag }, { "spmbddt", Detail::Date },
    { "spmbrec", Detail::Flag }, { "spmbamt", Detail::Amount }, { "spmbsur", Detail::Quoted },
    { "spmbcnt", Detail::Quoted }, { "spmbphn", Detail::Quoted },
};

void subcontractDetails(ImportRecord& record, const TDataSet& details, const CommitmentFileSettings& settings)
{
    // The caller has written ten fields, counting the record type as the first. These 18 empty
    // ones take the places where other orders carry addresses and terms, so that the scope lands
    // in field 29.
    for (int n = 11; n <= 28; ++n)
        record.empty();
    record.quoted(headerClean(recordText(details, u"scope"_s), 380));
    // Continues from field 30, one field for each entry of the table, empty values included.
    for (const DetailField& field : kDetails) {
        switch (field.kind) {
        case Detail::Quoted:
            record.quoted(recordText(details, QLatin1String(field.name)));
            break;
        case Detail::Date:
            record.bare(recentDate(recordMoment(details, QLatin1String(field.name)), 1000, settings.now, settings.dateFormat));
            break;
        case Detail::Amount:
            record.bare(general8(recordReal(details, QLatin1String(field.name))));
            break;
        case Detail::Flag:
            record.flag(recordField(details, QLatin1String(field.name)).AsBoolean());
            break;
        }
    }
}

// The host takes plain text, whatever the company's rich-text setting.
QString plainLineDescription(const QString& description) { return lineClean(RichTextToPlain(description)); }

// Tells whether a line's quantity is sent. A line without a job keeps it; for one with a job the
// lookup decides by cost code and category.
bool lineKeepsUnits(const QString& job, const QString& costCode, const QString& category,
    const CommitmentFileSettings& settings)
{
    if (job.trimmed().isEmpty())
        return true;
    // Without a lookup the answer is no, so the quantity of a job line is then left out.
    return settings.keepsUnits && settings.keepsUnits(costCode, category);
}

// Without a lookup the percentage is 0.
double retentionOf(const QString& code, const CommitmentFileSettings& settings)
{
    return settings.retention ? settings.retention(code) : 0;
}

}

// Copies what a CI record needs out of the row, so that lines from a data set and lines built
// elsewhere go through the same item builder.
CommitmentLine CommitmentLine::of(const TDataSet& line)
{
    CommitmentLine fields;
    fields.ponumber = recordText(line, u"ponumber"_s);
    fields.poline = recordField(line, u"poline"_s).AsInteger();
    fields.description = recordText(line, u"description"_s);
    fields.retentionCode = recordText(line, u"retentioncode"_s);
    fields.deliveryDate = recordMoment(line, u"deliverydate"_s);
    fields.job = recordText(line, u"job"_s);
    fields.extra = recordText(line, u"extra"_s);
    fields.costCode = recordText(line, u"costcode"_s);
    fields.category = recordText(line, u"category"_s);
    fields.taxGroup = recordText(line, u"taxgroup"_s);
    fields.taxAmount = recordReal(line, u"taxamount"_s);
    // The quantity and the extended value come from the original order fields, whereas
    // changeOrderItem reads qtyordered and extendedvalue.
    fields.quantity = recordReal(line, u"origqtyordered"_s);
    fields.unitRate = recordReal(line, u"unitrate"_s);
    fields.unitOfMeasure = recordText(line, u"unitofmeasure"_s);
    fields.extendedValue = recordReal(line, u"origextendedvalue"_s);
    return fields;
}

namespace CommitmentRecords {

// The first ten fields are common to both kinds of order; after them a subcontract carries its
// details and other orders their addresses, terms and delivery date.
QString commitment(const TDataSet& header, const TDataSet* subcontract, const CommitmentFileSettings& settings)
{
    const bool subcontractOrder
        = orders::OrderTypeOf(recordText(header, u"potype"_s)) == orders::OrderType::Subcontract;
    const QString order = recordText(header, u"ponumber"_s);
    ImportRecord record(QStringLiteral("C"), orderSubject(order));
    // Written bare here, while the other three records quote the order number.
    record.bare(order);
    record.integer(subcontractOrder ? 1 : 2);
    const QString description = recordText(header, u"podesc"_s);
    // A blank description is replaced by the requisition number. The cut to 30 comes after the
    // cleaning, so the limit holds for the cleaned text.
    record.quoted(description.trimmed().isEmpty() ? firstOf(header, u"requisitionno"_s, 30)
                                                  : headerClean(description, 100).left(30));
    record.bare(recordText(header, u"supplier"_s));
    record.bare(date(recordDay(header, u"podate"_s), settings.dateFormat));
    const QString rule = recordText(header, u"retrule"_s);
    // A blank rule writes the literal 0.00 without asking the lookup.
    record.bare(rule.trimmed().isEmpty() ? QStringLiteral("0.00") : general8(retentionOf(rule, settings)));
    record.flag(settings.sendCommitted);
    record.bare(QStringLiteral("0"));
    record.bare(QStringLiteral("1"));
    if (!subcontractOrder) {
        // These fifteen texts and the date after them fill fields 11 to 26. A blank one is still
        // written, since leaving it out would move the rest.
        record.quoted(firstOf(header, u"supadd1"_s, 30))
            .quoted(firstOf(header, u"supadd2"_s, 30))
            .quoted(firstOf(header, u"supadd3"_s, 15))
            .quoted(firstOf(header, u"supaddstate"_s, 4))
            .quoted(firstOf(header, u"supaddzip"_s, 10))
            .quoted(firstOf(header, u"jobadd1"_s, 30))
            .quoted(firstOf(header, u"jobadd2"_s, 30))
            .quoted(firstOf(header, u"jobadd3"_s, 15))
            .quoted(firstOf(header, u"jobstate"_s, 4))
            .quoted(firstOf(header, u"jobzip"_s, 10))
            .quoted(firstOf(header, u"requestedby"_s, 15))
            .quoted(firstOf(header, u"paymentterms"_s, 15))
            .quoted(firstOf(header, u"shipvia"_s, 15))
            .quoted(firstOf(header, u"fob"_s, 15))
            .quoted(firstOf(header, u"shipvia"_s, 15));
        record.bare(recentDate(recordMoment(header, u"deliverydate"_s), 1200, settings.now, settings.dateFormat));
    } else if (subcontract != nullptr) {
        // If no details row is given, a subcontract's record ends after its tenth field.
        subcontractDetails(record, *subcontract, settings);
    }
    return record.line();
}

QString item(const TDataSet& line, const std::optional<QString>& orderType, CommitmentItemKind kind,
    const CommitmentFileSettings& settings)
{
    return item(CommitmentLine::of(line), orderType, kind, settings);
}

// The kind decides the tail of the record: a new change order line sends neither tax, quantity nor
// amount, and the other kinds differ in how the amount is written.
QString item(const CommitmentLine& line, const std::optional<QString>& orderType, CommitmentItemKind kind,
    const CommitmentFileSettings& settings)
{
    ImportRecord record(QStringLiteral("CI"), orderSubject(line.ponumber));
    record.quoted(line.ponumber);
    record.integer(line.poline);
    // Cleaned in full first, because both the 30 characters of the description and the 380 of the
    // scope are cut from it.
    const QString description = plainLineDescription(line.description);
    record.quoted(description.left(30));
    // A blank code leaves the field empty, whereas the order's own record writes 0.00 for a blank
    // rule.
    if (line.retentionCode.trimmed().isEmpty()) {
        record.empty();
    } else {
        const double percent = retentionOf(line.retentionCode, settings);
        // A retention of exactly 100 is sent as 99.99; other percentages, such as 10, go out as
        // they are.
        record.bare(general8(percent == 100 ? 99.99 : percent));
    }
    // A line whose order type is not known is treated as a subcontract line and so goes without a
    // delivery date.
    const bool subcontractOrder
        = !orderType || orders::OrderTypeOf(*orderType) == orders::OrderType::Subcontract;
    record.bare(subcontractOrder ? QString() : recentDate(line.deliveryDate, 1000, settings.now, settings.dateFormat));
    record.quoted(settings.lineDescriptionToScope ? description.left(380) : QString());
    record.quoted(line.job).quoted(line.extra).quoted(line.costCode).quoted(line.category).quoted(line.taxGroup);
    if (kind == CommitmentItemKind::ChangeOrderNew) {
        // Two empty fields hold the places of tax and quantity, so that the unit rate keeps its
        // position.
        record.empty().empty();
    } else {
        record.bare(number(line.taxAmount));
        record.bare(lineKeepsUnits(line.job, line.costCode, line.category, settings) ? number(line.quantity) : QString());
    }
    record.bare(settings.useUnits ? fixed(line.unitRate, 4) : QString());
    record.quoted(line.unitOfMeasure.left(6));
    // The amount is the last field, so for a new change order line it can be left out altogether
    // without an empty one in its place.
    if (kind != CommitmentItemKind::ChangeOrderNew) {
        // Tax is part of the amount: 100 with 8.25 tax gives 108.25. The sum is rounded once, not
        // its two parts.
        const double amount = RoundCurrency(line.extendedValue + line.taxAmount);
        record.bare(kind == CommitmentItemKind::New ? fixed(amount, 2) : number(amount));
    }
    return record.line();
}

// Takes the order number and the change's own number from the same row; its lines follow in
// separate records made by changeOrderItem.
QString changeOrder(const TDataSet& changeOrder, const CommitmentFileSettings& settings)
{
    ImportRecord record(QStringLiteral("CCO"), orderSubject(changeOrder));
    record.quoted(recordText(changeOrder, u"ponumber"_s));
    record.bare(recordText(changeOrder, u"povarno"_s));
    record.quoted(firstOf(changeOrder, u"vardesc"_s, 30));
    record.bare(QStringLiteral("0"));
    record.bare(date(recordDay(changeOrder, u"povardate"_s), settings.dateFormat));
    // Hold two places, so that the number after them stays in its position.
    record.empty().empty();
    record.integer(settings.autoCommitCOs ? 5 : 1);
    record.quoted(firstOf(changeOrder, u"requestedby"_s, 15));
    return record.line();
}

// The caller supplies the order line, which is written as given and not checked against the row.
QString changeOrderItem(const TDataSet& line, int orderLine)
{
    ImportRecord record(QStringLiteral("CCOI"), orderSubject(line));
    record.quoted(recordText(line, u"ponumber"_s));
    record.bare(recordText(line, u"povarno"_s));
    record.integer(orderLine);
    record.empty();
    record.bare(number(recordReal(line, u"qtyordered"_s)));
    // Value and tax of the change are added before rounding, as in the item record, so that both
    // round the same way.
    record.bare(number(RoundCurrency(recordReal(line, u"extendedvalue"_s) + recordReal(line, u"taxamount"_s))));
    return record.line();
}

}
