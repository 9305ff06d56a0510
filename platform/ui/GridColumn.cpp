/*
 * Converts grid columns to and from text. The tab-separated line and the saved layout value differ
 * only in delimiter; both go through fromParts and toParts, so the order of the parts must stay
 * the same in the two.
 */
#include "platform/ui/GridColumn.h"

namespace {

constexpr int defaultWidth = 10;
const QString layoutDelimiter = QStringLiteral(";;");

GridColumn fromParts(const QStringList& parts)
{
    GridColumn column;
    column.fieldName = parts.value(0).trimmed();
    bool ok = false;
    // A missing part reads as an empty string, which fails the conversion and gives 10; "0"
    // converts and stays 0.
    const int width = parts.value(1).trimmed().toInt(&ok);
    column.width = ok ? width : defaultWidth;
    // Tested by count, so a title present but empty stays empty.
    column.title = parts.size() > 2 ? parts[2] : column.fieldName;
    column.readOnly = parts.value(3).trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
    column.group = parts.value(4);
    return column;
}

QStringList toParts(const GridColumn& column)
{
    QStringList parts { column.fieldName, QString::number(column.width), column.title };
    // Parts are found by position, so a group on a writable column still needs an "F" before it.
    if (column.readOnly || !column.group.isEmpty())
        parts << (column.readOnly ? QStringLiteral("T") : QStringLiteral("F"));
    if (!column.group.isEmpty())
        parts << column.group;
    return parts;
}

}

GridColumn GridColumn::Parse(const QString& line) { return fromParts(line.split(QLatin1Char('\t'))); }

QString GridColumn::ToString() const { return toParts(*this).join(QLatin1Char('\t')); }

std::vector<GridColumn> ParseGridColumns(const QStringList& lines)
{
    std::vector<GridColumn> columns;
    // A blank line would otherwise become a column without a field name.
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            columns.push_back(GridColumn::Parse(line));
    return columns;
}

QStringList GridColumnLines(const std::vector<GridColumn>& columns)
{
    QStringList lines;
    for (const GridColumn& column : columns)
        lines << column.ToString();
    return lines;
}

// Parts are joined without escaping, so none may contain the delimiter.
QString GridColumnToLayoutValue(const GridColumn& column) { return toParts(column).join(layoutDelimiter); }

GridColumn GridColumnFromLayoutValue(const QString& value) { return fromParts(value.split(layoutDelimiter)); }
