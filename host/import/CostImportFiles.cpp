/*
 * Reads the two cost import files into typed records and keeps the text of each accepted line
 * beside them. Each read function checks the record type, lets a reader function check and convert
 * the fields in order, and stores the record only when that succeeds. The first broken rule
 * refuses the whole file, so a caller gets either all records or an exception.
 */
#include "host/import/CostImportFiles.h"

#include <QFileInfo>

#include "host/import/ImportLine.h"

namespace {

constexpr int AccountWidth = 40;
constexpr int ReferenceWidth = 30;

// The references after the last account: each empty or quoted; the caller
// gives the number of the first reference field and how many may follow.
QStringList readReferences(const ImportRecordReader& r, int first, int count, int maxParts)
{
    QStringList references;
    // The number of reference fields is count - first + 1. A DC record starts them at 15 and may
    // have 3, so 17 fields pass (17 - 15 + 1 = 3) and 18 are refused. A GL record starts at 8 with
    // at most 2, so it ends at field 9.
    if (count - first + 1 > maxParts)
        r.refuse(QStringLiteral("the %1 record has more than %2 reference fields.")
                     .arg(r.recordType())
                     .arg(maxParts));
    for (int n = first; n <= count; ++n) {
        const QString text = r.quotedOrEmpty(n, ReferenceWidth);
        // Empty references are skipped, so an entry's place in the list does not tell its field
        // number: "A", an empty field and "B" give a list of two.
        if (!text.isEmpty())
            references << text;
    }
    return references;
}

DirectCostRecord readDirectCost(ImportRecordReader& r, int count)
{
    // Checked before any field is read, so a short record is refused for its length and not for
    // the first field it lacks.
    if (count < 15)
        r.refuse(QStringLiteral("the DC record has %1 fields where at least 15 are expected.").arg(count));
    DirectCostRecord d;
    d.line = r.lineNumber();
    d.job = r.bare(2, 10, true);
    d.extra = r.bare(3, 10);
    d.costCode = r.bare(4, 12);
    d.category = r.bare(5, 3);
    r.literal(6, QStringLiteral("5"));
    d.date = r.optionalDate(7);
    d.accountingDate = r.optionalDate(8);
    d.description = r.quoted(9, 30);
    d.units = r.optionalNumber(10);
    d.unitCost = r.optionalNumber(11);
    // Units and unit cost must both be given or both be left out; each alone passes its own check,
    // so the pair is compared here.
    if (d.units.has_value() != d.unitCost.has_value())
        r.refuse(
            QStringLiteral("the DC record gives units without a unit cost or a unit cost without units."));
    d.amount = r.number(12);
    d.debitAccount = r.bare(13, AccountWidth);
    d.creditAccount = r.bare(14, AccountWidth);
    d.references = readReferences(r, 15, count, 3);
    return d;
}

LedgerEntryRecord readLedgerEntry(ImportRecordReader& r, int count)
{
    if (count < 8)
        r.refuse(QStringLiteral("the GL record has %1 fields where at least 8 are expected.").arg(count));
    LedgerEntryRecord g;
    g.line = r.lineNumber();
    g.date = r.optionalDate(2);
    g.accountingDate = r.optionalDate(3);
    g.description = r.quoted(4, 60);
    g.amount = r.number(5);
    g.debitAccount = r.bare(6, AccountWidth);
    g.creditAccount = r.bare(7, AccountWidth);
    g.references = readReferences(r, 8, count, 2);
    return g;
}

EquipmentCostRecord readEquipmentCost(ImportRecordReader& r)
{
    // No closing comma is taken off here, unlike in the commitment records. If a line does end
    // with a comma, the empty piece after it counts as a field, and as field 29 it passes the
    // check below.
    r.requireFieldCount({ 29 }, false);
    EquipmentCostRecord c;
    c.line = r.lineNumber();
    c.equipment = r.bare(2, 10, true);
    c.costCode = r.bare(3, 12);
    c.units = r.number(4);
    c.unitCost = r.number(5);
    c.amount = r.number(6);
    c.date = r.optionalDate(7);
    c.description = r.quoted(8, 2048);
    c.item = r.bare(9, 10);
    // A quoted reference may hold any text that is not blank. A bare one must begin with exactly
    // "Seq ", as in "Seq 12"; bare does not trim, so a leading blank refuses it.
    if (r.isQuoted(10)) {
        c.reference = r.quoted(10, ReferenceWidth, true);
    } else {
        c.reference = r.bare(10, ReferenceWidth, true);
        if (!c.reference.startsWith(QLatin1String("Seq ")))
            r.refuseField(10, QStringLiteral("must be \"Seq \" and a number, or a quoted reference"));
    }
    r.empty(11);
    r.empty(12);
    c.accountingDate = r.optionalDate(13);
    r.empty(14);
    c.creditAccount = r.bare(15, AccountWidth);
    for (int n = 16; n <= 29; ++n)
        r.empty(n);
    return c;
}

}

DirectCostImportFile DirectCostImportFile::read(const QString& path, int dateStyle)
{
    DirectCostImportFile file;
    forEachImportRecord(path, QFileInfo(path).fileName(), dateStyle, [&](ImportRecordReader& r) {
        const QString type = r.recordType().trimmed();
        // The count is passed on because the number of references at the end varies, so each
        // reader sets its own limits.
        const int count = r.fieldCount();
        if (type == QLatin1String("DC"))
            file.directCosts.push_back(readDirectCost(r, count));
        else if (type == QLatin1String("GL"))
            file.ledgerEntries.push_back(readLedgerEntry(r, count));
        else
            r.refuse(QStringLiteral("\"%1\" is not a record type of this file.").arg(type));
        // Reached only when the record was accepted. The two lists part the records by type, while
        // lines keeps them together in file order, with as many entries as both lists have in
        // total.
        file.lines << r.lineText();
    });
    return file;
}

EquipmentCostImportFile EquipmentCostImportFile::read(const QString& path, int dateStyle)
{
    EquipmentCostImportFile file;
    forEachImportRecord(path, QFileInfo(path).fileName(), dateStyle, [&](ImportRecordReader& r) {
        const QString type = r.recordType().trimmed();
        // refuse throws, so only C records get to the reader below.
        if (type != QLatin1String("C"))
            r.refuse(QStringLiteral("\"%1\" is not a record type of this file.").arg(type));
        file.costs.push_back(readEquipmentCost(r));
        file.lines << r.lineText();
    });
    return file;
}
