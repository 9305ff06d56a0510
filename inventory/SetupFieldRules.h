#pragma once
// What the class and location field rules share: a typed host code put into
// its key form, a search of a host table, and the tax-group check.

#include <QString>

#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQTXDM.h"
#include "platform/core/Errors.h"
#include "platform/db/Table.h"

namespace inventory::setupfields {

inline bool blank(const QString& text) { return text.trimmed().isEmpty(); }

// Stores the reformatted value when it differs; the second change sees the
// formatted value and stops.
inline void storeReformatted(TField& field, const QString& formatted)
{
    if (!blank(field.AsString()) && formatted != field.AsString())
        field.SetAsString(formatted);
}

inline bool hostHas(TtbTable& table, const QString& keyField, const QString& key)
{
    if (!table.Active())
        table.Open();
    return table.Locate(keyField, key, loCaseInsensitive);
}

// With tax in use a non-blank tax group must be a host tax group in its key
// form: "Invalid tax group." otherwise.
inline void CheckTaxGroup(const TField& checked)
{
    if (blank(checked.AsString()) || !TaxInUse() || KQTXDM == nullptr)
        return;
    if (!hostHas(KQTXDM->TAXGROUPS, QStringLiteral("GGROUP"), FormatTaxGroup(checked.AsString())))
        throw Exception(QStringLiteral("Invalid tax group."));
}

}
