/*
 * Converts between sheet cells and table fields. On import, ColumnFields resolves the headers
 * against a table definition once, and CellValue then reads each cell by its kind, returning a
 * value that fits its field or throwing with the field's name. On export, ExportSheet walks a data
 * set and writes each field through CellText into a new workbook.
 */
#include "inventory/SheetCells.h"

#include <cmath>

#include "data/ImportFileFields.h"
#include "data/ImportSheetCells.h"
#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/DataSet.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"

namespace inventory::sheetcells {

QVariant CellValue(FieldKind kind, const sheet::Worksheet& sheet, int row, int column, const ImportField& stored)
{
    const QString& field = stored.Name();
    if (kind == FieldKind::Text) {
        const QString text = sheet.text(row, column);
        if (HoldsNulCharacter(text))
            throw Exception(field + QStringLiteral(" holds a NUL character"));
        return text;
    }
    const SheetNumber read = kind == FieldKind::Whole ? ReadSheetWholeNumber(sheet, row, column)
                                                      : ReadSheetNumber(sheet, row, column);
    // A blank cell is settled before the number checks, so it never counts as a bad number.
    if (read.blank)
        return kind == FieldKind::Decimal ? QVariant(0.0) : QVariant(0);
    // For a Choice, "abc" or 2.5 gives 0 instead of an error. A whole number goes on to the Fits
    // check like any other and can still be refused there.
    if (kind == FieldKind::Choice && (!read.value || *read.value != std::floor(*read.value)))
        return 0;
    if (!read.value)
        throw Exception(kind == FieldKind::Decimal ? NotANumberText(field, read.shown)
                                                   : NotAWholeNumberText(field, read.shown));
    // Must come before the int conversion below, which has no defined result for a number out of
    // int's range.
    if (!stored.Fits(*read.value))
        throw Exception(NumberDoesNotFitText(field, read.shown));
    return kind == FieldKind::Decimal ? QVariant(*read.value) : QVariant(int(*read.value));
}

std::vector<ImportField> ColumnFields(const QString& definition, const QStringList& headers)
{
    std::vector<ImportField> fields;
    fields.reserve(std::size_t(headers.size()));
    for (const QString& header : headers)
        fields.emplace_back(definition, header);
    return fields;
}

QString CellText(const TField& field, FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return field.AsString();
    case FieldKind::Whole:
    case FieldKind::Choice:
        return QString::number(field.AsInteger());
    case FieldKind::Decimal:
        break;
    }
    // Fifteen digits hide binary rounding: 0.30000000000000004 is written as 0.3. From 1e15 up the
    // 'g' form switches to an exponent.
    return QString::number(field.AsFloat(), 'g', 15);
}

int ExportSheet(TDataSet& records, const QStringList& headers,
    const std::function<FieldKind(const QString& field)>& kindOf, const QString& path,
    const std::function<void(int done, int total)>& step)
{
    sheet::Workbook book;
    sheet::Worksheet& out = book.addSheet(QStringLiteral("Sheet1"));
    for (int column = 1; column <= headers.size(); ++column) {
        out.setText(1, column, headers[column - 1]);
        out.setColumnWidth(column, headers[column - 1].size());
    }
    const int total = records.RecordCount();
    int row = 1;
    // Moves the caller's current record and leaves it past the last one. With no records the
    // workbook is still saved, holding the headers alone.
    for (records.First(); !records.Eof(); records.Next()) {
        ++row;
        for (int column = 1; column <= headers.size(); ++column) {
            const QString& field = headers[column - 1];
            out.setNumberFormat(row, column, QStringLiteral("@"));
            out.setHorizontalAlignment(row, column, sheet::HorizontalAlignment::Right);
            out.setText(row, column, CellText(records.FieldByName(field), kindOf(field)));
        }
        if (step)
            step(row - 1, total);
    }
    book.saveAs(path, sheet::FileFormat::Xls);
    // Row 1 holds the headers, so three records end on row 4 and give 3.
    return row - 1;
}
}
