/*
 * Reads the switches through a read-only control table of its own.
 */
#include "data/LineColumnSwitches.h"

#include "platform/db/Table.h"

LineColumnSwitches ReadLineColumnSwitches(TtbDatabase& database)
{
    TtbTable control(&database);
    control.SetTableName(QStringLiteral("control"));
    control.SetReadOnly(true);
    control.Open();
    if (control.IsEmpty())
        return {};
    const auto flag = [&control](const char* name) { return control.FieldByName(QLatin1String(name)).AsBoolean(); };
    // The values fill the struct by position, so their order must match its field order.
    return { flag("POItemFlag"), flag("POJobFlag"), flag("POGLFlag"), flag("PORetentions"), flag("PODelDates"),
        flag("POEquipment") };
}
