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

struct Wanted {
    const char* field;
    QVariant value;
};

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

ReceiptLineHeld heldOf(TtbTable& lines)
{
    ReceiptLineHeld line;
    line.line = fieldOf(lines, "poline").AsLargeInt();
    line.quantity = number(lines, "qtyreceived");
    line.value = number(lines, "valuereceived");
    line.rate = number(lines, "recrate");
    line.complete = fieldOf(lines, "complete").AsBoolean();
    line.toSite = fieldOf(lines, "receivedtosite").AsBoolean();
    line.uom = text(lines, "recuom");
    line.conversion = number(lines, "recconvfact");
    line.stockingUnits = number(lines, "recqtyinsum");
    line.retention = number(lines, "retentionamt");
    line.tax = number(lines, "taxamount");
    line.condition = fieldOf(lines, "reccondition").AsInteger();
    line.noted = text(lines, "notes") > QLatin1String(" ");
    return line;
}

}

DocumentReceiptLines ReadDocumentReceiptLines(
    TtbDatabase& database, const QString& receipt, const QString& document)
{
    DocumentReceiptLines held;
    if (receipt.trimmed().isEmpty() || document.trimmed().isEmpty())
        return held;
    TtbTable lines(&database);
    OpenReceiptTable(lines, "rectrans", "recnumber;ponumber");
    const QVariantList key { receipt.trimmed(), document.trimmed() };
    lines.SetRange(key, key);
    for (lines.First(); !lines.Eof(); lines.Next())
        held.emplace(fieldOf(lines, "polineno").AsLargeInt(), heldOf(lines));
    return held;
}

std::map<QString, DocumentReceiptLines> ReadReceiptLinesByDocument(TtbDatabase& database, const QString& receipt)
{
    std::map<QString, DocumentReceiptLines> held;
    if (receipt.trimmed().isEmpty())
        return held;
    TtbTable lines(&database);
    OpenReceiptTable(lines, "rectrans", "recnumber;ponumber");
    lines.SetRange({ receipt.trimmed() }, { receipt.trimmed() });
    for (lines.First(); !lines.Eof(); lines.Next())
        held[text(lines, "ponumber").trimmed().toUpper()].emplace(
            fieldOf(lines, "polineno").AsLargeInt(), heldOf(lines));
    return held;
}

const ReceiptLineHeld* HeldFor(const DocumentReceiptLines& lines, qint64 number)
{
    const auto found = lines.find(number);
    return found == lines.end() ? nullptr : &found->second;
}

void FillOrderLineWorkingFields(TtbTable& lines, const ReceiptLineHeld* held)
{
    std::vector<Wanted> wanted;
    if (held != nullptr) {
        wanted = { { "qtythistran", held->quantity }, { "valuethistran", held->value },
            { "thistranunitrate", held->rate }, { "completedthistran", held->complete },
            { "receivedthistran", held->toSite }, { "uomthistran", held->uom },
            { "convfactthistran", held->conversion }, { "unitsrecsumttt", held->stockingUnits },
            { "retheldthistran", held->retention }, { "txrecamttt", held->tax },
            { "reccondthistran", held->condition }, { "linestatus", held->noted ? 2 : 3 } };
    } else {
        wanted = { { "qtythistran", 0.0 }, { "retheldthistran", 0.0 }, { "valuethistran", 0.0 },
            { "unitsrecsumttt", 0.0 }, { "txrecamttt", 0.0 }, { "completedthistran", false },
            { "receivedthistran", false }, { "linestatus", 3 }, { "uomthistran", QString() },
            { "convfactthistran", number(lines, "conversionfactor") }, { "reccondthistran", 0 } };
        const double ordered = number(lines, "revqtyordered");
        if (const double rate = number(lines, "unitrate"); rate != 0)
            wanted.push_back({ "thistranunitrate", rate });
        else if (ordered != 0)
            wanted.push_back({ "thistranunitrate", number(lines, "revextendedvalue") / ordered });
    }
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
