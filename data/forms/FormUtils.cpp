#include "data/forms/FormUtils.h"

#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/GridDelegate.h"

#include "platform/ui/RichText.h"

QString RichTextToPlain(const QString& richText) { return PlainTextOf(richText); }

ListChoices TableListChoices(const TtbTable& shared, const char* codeField, const char* descriptionField,
    const std::function<bool(const TDataSet&)>& keep)
{
    ListChoices choices;
    TtbTable rows(shared.Database());
    rows.SetTableName(shared.TableName());
    rows.Open();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (keep && !keep(rows))
            continue;
        const QString code = rows.FieldByName(QLatin1String(codeField)).AsString();
        const QString description = descriptionField
            ? rows.FieldByName(QLatin1String(descriptionField)).AsString().trimmed()
            : QString();
        choices.texts << (description.isEmpty() ? code : code + QStringLiteral(" - ") + description);
        choices.values << code;
    }
    return choices;
}
