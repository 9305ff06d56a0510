/*
 * Sorts order line fields into column groups and picks the default columns by the same sorting.
 * DefaultLineColumns passes each name from the ini section to LineFieldGroup and keeps those with
 * an offered group, so the host presence flags also decide which defaults remain.
 */
#include "orders/LineColumns.h"

#include <QFile>

#include "data/host/KQGlobals.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Paths.h"

int LineFieldGroup(const QString& field)
{
    const QString name = field.toLower();
    static const QStringList jobCodes { "job", "extra", "costcode", "category" };
    static const QStringList equipmentCodes { "equipment", "equipcostcode" };
    static const QStringList itemAndLocation { "itemcode", "location", "unitofmeasure", "supplieritemcode" };
    static const QStringList general { "standardtextcode", "description", "glaccount", "taxgroup", "retentioncode",
        "s1", "s2", "m1", "i1", "taxamount", "taxrate", "polineno", "notes", "origqtyordered", "unitrate",
        "origextendedvalue", "deliverydate", "poline", "unitsinsum", "grossvalue" };
    if (jobCodes.contains(name))
        return JCPresent ? LineColumnGroup::JobCodes : LineColumnGroup::NotOffered;
    if (equipmentCodes.contains(name))
        return EQPresent ? LineColumnGroup::EquipmentCodes : LineColumnGroup::NotOffered;
    // The work order shares the equipment group but hangs on a flag of its own, so it can be the
    // only field offered there when EMPresent is set and EQPresent is not.
    if (name == QLatin1String("emwoid"))
        return EMPresent ? LineColumnGroup::EquipmentCodes : LineColumnGroup::NotOffered;
    if (itemAndLocation.contains(name))
        return LineColumnGroup::ItemAndLocation;
    if (general.contains(name))
        return LineColumnGroup::General;
    return LineColumnGroup::NotOffered;
}

QStringList DefaultLineColumns(const QString& dataFolder)
{
    const QString path = Paths::FindCaseInsensitive(Paths::JoinPath(dataFolder, QStringLiteral("PO.ini")));
    if (!QFile::exists(path))
        return {};
    const TIniFile ini(path);
    QStringList columns;
    // Names are kept as ReadSection returns them; only the group lookup lowers their case.
    for (const QString& field : ini.ReadSection(QStringLiteral("PODetail")))
        if (LineFieldGroup(field) > LineColumnGroup::NotOffered)
            columns << field;
    return columns;
}
