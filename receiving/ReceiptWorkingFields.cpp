/*
 * Reads what a receipt holds per order line and copies it into the working fields of the order
 * line on screen. The receipt's rows are fetched once by key, for one document or for all, and
 * turned into maps by line number. HeldFor picks the entry for a line, and its result, nullptr
 * included, is what FillOrderLineWorkingFields expects. Filling compares before it writes, so
 * lines that are already right are not stored again.
 */
#include "receiving/ReceiptWorkingFields.h"

#include <vector>

#include <QVariant>

#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "receiving/ReceiptLocks.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;
using fieldaccess::text;

// A field and the value it should have. The type inside the QVariant decides how the field is
// compared and written, so an amount must be given as 0.0 and not 0.
struct Wanted {
    const char* field;
    QVariant value;
};

// Compares in the type of the wanted value. Doubles are compared exactly, so even the smallest
// difference counts as a change.
bool differs(const TField& field, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
        return field.AsFloat() != value.toDouble();
    case QMetaType::Bool:
        return field.AsBoolean() != value.toBool();
    case QMetaType::Int:
        return field.AsInteger() != value.toInt();
    default:
        return field.AsString() != value.toString();
    }
}

// Writes by the same choice of types as differs; a type added to one must be added to the other,
// or it is handled there as text.
void assign(TField& field, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
        field.SetAsFloat(value.toDouble());
        break;
    case QMetaType::Bool:
        field.SetAsBoolean(value.toBool());
        break;
    case QMetaType::Int:
        field.SetAsInteger(value.toInt());
        break;
    default:
        field.SetAsString(value.toString());
    }
}

}

namespace {

// The fields of a receipt line that its order line's working fields take,
// with its document and line number, in this order: read by their columns
// alone, for a receipt has thousands of lines and its rows are wide.
enum HeldColumn {
    // These are positions in the field list of heldColumns. Adding or moving a name in one place
    // without the other makes heldOf read the wrong column.
    AtDocument, AtNumber, AtLine, AtQuantity, AtValue, AtRate, AtComplete, AtToSite, AtUom, AtConversion,
    AtStockingUnits, AtRetention, AtTax, AtCondition, AtNotes
};

// The key may be the receipt number alone, for all of its lines, or receipt and document number,
// for the lines of one document.
TFieldColumns heldColumns(TtbDatabase& database, const QVariantList& key)
{
    TtbTable lines(&database);
    OpenReceiptTable(lines, "rectrans", "recnumber;ponumber");
    return lines.ReadKeyFieldColumns(key,
        { "ponumber", "polineno", "poline", "qtyreceived", "valuereceived", "recrate", "complete", "receivedtosite",
            "recuom", "recconvfact", "recqtyinsum", "retentionamt", "taxamount", "reccondition", "notes" });
}

ReceiptLineHeld heldOf(const TFieldColumns& lines, int row)
{
    ReceiptLineHeld line;
    line.line = lines.Value(row, AtLine).toLongLong();
    line.quantity = lines.AsFloat(row, AtQuantity);
    line.value = lines.AsFloat(row, AtValue);
    line.rate = lines.AsFloat(row, AtRate);
    line.complete = lines.AsBoolean(row, AtComplete);
    line.toSite = lines.AsBoolean(row, AtToSite);
    line.uom = lines.Value(row, AtUom).toString();
    line.conversion = lines.AsFloat(row, AtConversion);
    line.stockingUnits = lines.AsFloat(row, AtStockingUnits);
    line.retention = lines.AsFloat(row, AtRetention);
    line.tax = lines.AsFloat(row, AtTax);
    line.condition = lines.Value(row, AtCondition).toInt();
    // An empty note and a single space do not count as a note; ordinary text sorts after the space
    // and does.
    line.noted = lines.Value(row, AtNotes).toString() > QLatin1String(" ");
    return line;
}

}

DocumentReceiptLines ReadDocumentReceiptLines(
    TtbDatabase& database, const QString& receipt, const QString& document)
{
    DocumentReceiptLines held;
    // A blank number gives an empty result without a read, so a receipt or document not yet chosen
    // looks like one with no lines.
    if (receipt.trimmed().isEmpty() || document.trimmed().isEmpty())
        return held;
    const TFieldColumns lines = heldColumns(database, { receipt.trimmed(), document.trimmed() });
    // Filed under polineno, while the entry's own line field comes from poline. The two numbers
    // can differ, and lookups must use the first.
    for (int row = 0; row < lines.RecordCount(); ++row)
        held.emplace(lines.Value(row, AtNumber).toLongLong(), heldOf(lines, row));
    return held;
}

std::map<QString, DocumentReceiptLines> ReadReceiptLinesByDocument(TtbDatabase& database, const QString& receipt)
{
    std::map<QString, DocumentReceiptLines> held;
    if (receipt.trimmed().isEmpty())
        return held;
    const TFieldColumns lines = heldColumns(database, { receipt.trimmed() });
    // Callers must look a document up trimmed and in capitals, because that is how the keys are
    // formed here.
    for (int row = 0; row < lines.RecordCount(); ++row)
        held[lines.Value(row, AtDocument).toString().trimmed().toUpper()].emplace(
            lines.Value(row, AtNumber).toLongLong(), heldOf(lines, row));
    return held;
}

const ReceiptLineHeld* HeldFor(const DocumentReceiptLines& lines, qint64 number)
{
    // The result points into the map, so it may be used only while the map exists and still holds
    // that entry.
    const auto found = lines.find(number);
    return found == lines.end() ? nullptr : &found->second;
}

void FillOrderLineWorkingFields(TtbTable& lines, const ReceiptLineHeld* held)
{
    std::vector<Wanted> wanted;
    if (held != nullptr) {
        // linestatus becomes 2 for a receipt line with a note and 3 for one without.
        wanted = { { "qtythistran", held->quantity }, { "valuethistran", held->value },
            { "thistranunitrate", held->rate }, { "completedthistran", held->complete },
            { "receivedthistran", held->toSite }, { "uomthistran", held->uom },
            { "convfactthistran", held->conversion }, { "unitsrecsumttt", held->stockingUnits },
            { "retheldthistran", held->retention }, { "txrecamttt", held->tax },
            { "reccondthistran", held->condition }, { "linestatus", held->noted ? 2 : 3 } };
    } else {
        // Without a receipt line the amounts and marks are cleared, but the conversion factor
        // comes from the order line, so that a quantity typed next starts in the order's unit.
        wanted = { { "qtythistran", 0.0 }, { "retheldthistran", 0.0 }, { "valuethistran", 0.0 },
            { "unitsrecsumttt", 0.0 }, { "txrecamttt", 0.0 }, { "completedthistran", false },
            { "receivedthistran", false }, { "linestatus", 3 }, { "uomthistran", QString() },
            { "convfactthistran", number(lines, "conversionfactor") }, { "reccondthistran", 0 } };
        const double ordered = number(lines, "revqtyordered");
        // The order's own rate comes first. If it is zero, the rate is worked out from the order:
        // a value of 150 for 12 units gives 12.5. With no ordered quantity either, the field is
        // not in the list and keeps its value, which avoids dividing by zero.
        if (const double rate = number(lines, "unitrate"); rate != 0)
            wanted.push_back({ "thistranunitrate", rate });
        else if (ordered != 0)
            wanted.push_back({ "thistranunitrate", number(lines, "revextendedvalue") / ordered });
    }
    // All fields are compared before the line is put into edit, so an unchanged line causes
    // neither an edit nor a store.
    bool changes = false;
    for (const Wanted& w : wanted)
        changes = changes || differs(fieldOf(lines, w.field), w.value);
    if (!changes)
        return;
    lines.Edit();
    for (const Wanted& w : wanted)
        assign(fieldOf(lines, w.field), w.value);
    lines.Post();
}
