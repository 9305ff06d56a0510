/*
 * Turns the stored codes of orders into display text, computes the calculated fields of headers
 * and lines, and finds lines that carry the error marker. An Add function declares the calculated
 * fields that its Calc partner later looks up by name, so it has to run on the data set first.
 * Several lists are indexed by code - 1, so the order of their entries is part of their meaning.
 */
#include "orders/OrderRecords.h"

#include "platform/db/DataSet.h"

namespace orders {

namespace {

QString field(const char* name) { return QString::fromLatin1(name); }

}

QString OrderStatusName(int postatus)
{
    static const QStringList names = { QStringLiteral("Pending"), QStringLiteral("Committed"),
        QStringLiteral("Receipt in Progress"), QStringLiteral("Partially Received"), QStringLiteral("Complete"),
        QStringLiteral("Void") };
    // Codes start at 1 and the list at 0: code 4 reads names.at(3), "Partially Received". The
    // range test must come first, since at() does not accept an index outside the list; 0 and 7
    // give an empty string.
    return postatus >= OrderStatus::Pending && postatus <= OrderStatus::Void ? names.at(postatus - 1) : QString();
}

// Void lies above Pending too, so a voided order counts as committed here.
bool HeaderIsCommitted(int postatus) { return postatus > OrderStatus::Pending; }

const QStringList& OrderTypeNames()
{
    static const QStringList names = { QStringLiteral("Purchase Order"), QStringLiteral("Blanket Order"),
        QStringLiteral("Unit Rate Order"), QStringLiteral("Subcontract Order") };
    return names;
}

QString OrderTypeCode(int type) { return QString::number(type); }

int OrderTypeOf(const QString& potype)
{
    bool isNumber = false;
    const int type = potype.trimmed().toInt(&isNumber);
    // " 3 " gives 3, while "", "x" and "7" give PurchaseOrder. Callers subtract 1 and index with
    // the result unchecked, so it must stay within 1 to kOrderTypeCount.
    return isNumber && type >= 1 && type <= kOrderTypeCount ? type : OrderType::PurchaseOrder;
}

QString OrderTypeDescription(const QString& potype) { return OrderTypeNames().at(OrderTypeOf(potype) - 1); }

QString ApprovalStateName(int approvalstate)
{
    switch (approvalstate) {
    case ApprovalState::Requested:
        return QStringLiteral("Approval Requested");
    case ApprovalState::Denied:
        return QStringLiteral("Approval Denied");
    case ApprovalState::ReadyToCommit:
        return QStringLiteral("Ready to Commit");
    default:
        return QStringLiteral("Not Requested");
    }
}

QString PickerStatus(bool committed, bool voided, bool postedtokq)
{
    // The order of the tests is the precedence: an order both voided and posted shows "Committed
    // to accounting".
    if (postedtokq)
        return QStringLiteral("Committed to accounting");
    if (voided)
        return QStringLiteral("Voided");
    return committed ? QStringLiteral("Committed") : QStringLiteral("Pending");
}

void AddOrderHeaderCalcFields(TDataSet& headers)
{
    // The longest status, "Receipt in Progress", takes 19 of the 20 characters; a longer name in
    // any of the three texts needs a wider field.
    headers.AddCalculatedField(field("Status"), TFieldType::ftString, 20);
    headers.AddCalculatedField(field("POTypeDesc"), TFieldType::ftString, 20);
    headers.AddCalculatedField(field("ApprvalStatus"), TFieldType::ftString, 20);
    headers.AddCalculatedField(field("BlanketBal"), TFieldType::ftCurrency);
}

void CalcOrderHeaderFields(TDataSet& headers)
{
    headers.FieldByName(field("Status"))
        .SetAsString(OrderStatusName(headers.FieldByName(field("postatus")).AsInteger()));
    headers.FieldByName(field("POTypeDesc"))
        .SetAsString(OrderTypeDescription(headers.FieldByName(field("potype")).AsString()));
    headers.FieldByName(field("ApprvalStatus"))
        .SetAsString(ApprovalStateName(headers.FieldByName(field("approvalstate")).AsInteger()));
    // A blanket amount of 50000 with an order amount of 12000 leaves 38000; the balance turns
    // negative once the order amount is larger. It is computed for every order type, not just
    // blanket orders.
    headers.FieldByName(field("BlanketBal"))
        .SetAsFloat(headers.FieldByName(field("blanketamt")).AsFloat()
            - headers.FieldByName(field("poorigamount")).AsFloat());
}

void StoreLineBeingTyped(TDataSet& lines)
{
    // Must come before the tests below, which would otherwise judge the line without what is still
    // in the open cell.
    lines.UpdateRecord();
    if (lines.State() != TDataSetState::dsEdit && lines.State() != TDataSetState::dsInsert)
        return;
    // Both must be missing: a line with a value of 25 and no description is posted. Cancel
    // discards a line being inserted, but on a stored line being edited it only undoes the changes
    // and the row stays.
    if (lines.FieldByName(field("description")).AsString().trimmed().isEmpty()
        && lines.FieldByName(field("origextendedvalue")).AsFloat() == 0)
        lines.Cancel();
    else
        lines.Post();
}

void AddOrderLineCalcFields(TDataSet& lines)
{
    lines.AddCalculatedField(field("prepostamt"), TFieldType::ftCurrency);
    lines.AddCalculatedField(field("preposttaxamt"), TFieldType::ftCurrency);
    lines.AddCalculatedField(field("GrossValue"), TFieldType::ftCurrency);
    lines.AddCalculatedField(field("Notes"), TFieldType::ftInteger);
}

void CalcOrderLineFields(TDataSet& lines)
{
    const TField& value = lines.FieldByName(field("origextendedvalue"));
    const TField& tax = lines.FieldByName(field("taxamount"));
    // A line read with a value of 100 and retyped as 150 keeps 100 here, while GrossValue below is
    // built from the 150. A missing old value converts to 0.
    lines.FieldByName(field("prepostamt")).SetAsFloat(value.OldValue().toDouble());
    lines.FieldByName(field("preposttaxamt")).SetAsFloat(tax.OldValue().toDouble());
    lines.FieldByName(field("GrossValue")).SetAsFloat(value.AsFloat() + tax.AsFloat());
    lines.FieldByName(field("Notes")).SetAsInteger(lines.FieldByName(field("notesflag")).AsBoolean() ? 1 : 0);
}

QString InsuranceFieldPrefix(int group)
{
    static const QStringList prefixes = { field("sgl"), field("sat"), field("swc"), field("sum") };
    // value() rather than at(), so that a group outside 1 to 4 gives an empty string: group 3
    // reads index 2, "swc", and group 5 finds nothing.
    return prefixes.value(group - 1);
}

const QStringList& ErrorMarkerFields()
{
    // Wider than ErrorMarkerColumns: a marker in extra, category or itemcode is reported by
    // FieldsWithErrorMarker but not painted by ShowsErrorMarker.
    static const QStringList fields = { field("job"), field("extra"), field("costcode"), field("category"),
        field("equipment"), field("equipcostcode"), field("itemcode"), field("glaccount"), field("taxgroup") };
    return fields;
}

const QStringList& ErrorMarkerColumns()
{
    static const QStringList columns = { field("job"), field("costcode"), field("equipment"),
        field("equipcostcode"), field("glaccount"), field("taxgroup") };
    return columns;
}

// " ERROR " matches and "error" does not, as case counts for the value. ShowsErrorMarker ignores
// case only in the field name.
bool IsErrorMarker(const QString& value) { return value.trimmed() == kErrorMarker; }

bool ShowsErrorMarker(const QString& fieldName, const QString& value)
{
    return IsErrorMarker(value) && ErrorMarkerColumns().contains(fieldName, Qt::CaseInsensitive);
}

QStringList FieldsWithErrorMarker(const TDataSet& line)
{
    QStringList marked;
    for (const QString& name : ErrorMarkerFields())
        if (IsErrorMarker(line.FieldByName(name).AsString()))
            marked << name;
    return marked;
}

}
