/*
 * Loads the racode table into a list in table order; the type lookups search that list and need no
 * database of their own. Status texts come from a fixed list instead.
 */
#include "returns/RAReturnTypes.h"

#include "platform/db/Table.h"

QList<RAReturnType> ReadReturnTypes(TtbDatabase& database)
{
    TtbTable codes(&database);
    codes.SetTableName(QStringLiteral("racode"));
    codes.SetReadOnly(true);
    codes.Open();
    QList<RAReturnType> types;
    for (codes.First(); !codes.Eof(); codes.Next())
        types.append({ codes.FieldByName(QStringLiteral("racode")).AsInteger(),
            codes.FieldByName(QStringLiteral("description")).AsString(),
            codes.FieldByName(QStringLiteral("credit")).AsBoolean() });
    return types;
}

QStringList ReturnTypeChoices(const QList<RAReturnType>& types, bool creditMarked)
{
    QStringList choices;
    for (const RAReturnType& type : types) {
        QString name = type.description.trimmed();
        if (creditMarked && type.credit)
            name += QStringLiteral(" - cr");
        // With creditMarked, a credit type "Damaged" of code 3 becomes "Damaged - cr", a tab, then
        // "3".
        choices << name + u'\t' + QString::number(type.racode);
    }
    return choices;
}

// Ignores case; the first match wins, and 0 means none, so a type coded 0 would look like no
// match.
int ReturnTypeByName(const QList<RAReturnType>& types, const QString& name)
{
    for (const RAReturnType& type : types)
        if (type.description.compare(name, Qt::CaseInsensitive) == 0)
            return type.racode;
    return 0;
}

QString ReturnTypeName(const QList<RAReturnType>& types, int racode)
{
    for (const RAReturnType& type : types)
        if (type.racode == racode)
            return type.description;
    return {};
}

QStringList RAStatusTexts()
{
    // RAStatusText picks by position, so inserting or reordering entries renumbers the statuses.
    return { QStringLiteral("Open"), QStringLiteral("Committed"), QStringLiteral("Receipt in Progress"),
        QStringLiteral("Partial Receipt"), QStringLiteral("Completed") };
}

QString RAStatusText(int status)
{
    const QStringList texts = RAStatusTexts();
    // Statuses count from 1: 1 gives "Open", 5 "Completed", 0 or 6 an empty string.
    return status >= 1 && status <= texts.size() ? texts.at(status - 1) : QString();
}
