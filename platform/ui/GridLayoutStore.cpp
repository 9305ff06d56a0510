/*
 * Keeps a grid's columns under one registry key, as numbered values Column1, Column2 and so on,
 * plus a list of known field names. Loading reads the columns back in that order and then appends
 * the design columns that the stored layout does not know.
 */
#include "platform/ui/GridLayoutStore.h"

#include "platform/settings/Registry.h"

namespace {

const QString fieldsValueName = QStringLiteral("Fields");
const QString listDelimiter = QStringLiteral(";;");

QString columnValueName(int number) { return QStringLiteral("Column%1").arg(number); }

}

QString GridLayoutKey(const QString& registryPath, const QString& section)
{
    QString path = registryPath;
    while (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    // Outer backslashes are stripped first, so "App" and "\App\" lead to the same key.
    return QLatin1Char('\\') + path + QLatin1Char('\\') + section;
}

bool GridLayoutExists(const QString& key) { return TRegistry().KeyExists(key); }

std::optional<std::vector<GridColumn>> LoadGridLayout(
    const QString& key, const std::vector<GridColumn>& designColumns)
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(key))
        return std::nullopt;
    std::vector<GridColumn> columns;
    // Reading stops at the first missing number, so the values must run from 1 without a gap.
    for (int number = 1; registry.ValueExists(columnValueName(number)); ++number)
        columns.push_back(GridColumnFromLayoutValue(registry.ReadString(columnValueName(number))));
    QStringList known = registry.ReadString(fieldsValueName).split(listDelimiter, Qt::SkipEmptyParts);
    for (const GridColumn& column : columns)
        known << column.fieldName;
    // A field listed as known but without a column stays out of the grid; one found in neither
    // place is added at the end.
    for (const GridColumn& design : designColumns)
        if (!known.contains(design.fieldName, Qt::CaseInsensitive))
            columns.push_back(design);
    return columns;
}

void SaveGridLayout(
    const QString& key, const std::vector<GridColumn>& columns, const QStringList& knownFields)
{
    TRegistry registry;
    // The old key goes first: after saving 3 columns over 5, Column4 and Column5 would otherwise
    // be loaded again.
    registry.DeleteKey(key);
    registry.OpenKey(key, true);
    for (std::size_t i = 0; i < columns.size(); ++i)
        registry.WriteString(columnValueName(int(i) + 1), GridColumnToLayoutValue(columns[i]));
    registry.WriteString(fieldsValueName, knownFields.join(listDelimiter));
}
