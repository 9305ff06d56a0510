#include "data/forms/GridChoices.h"

#include "data/Uutils.h"
#include "platform/db/Table.h"

ListChoices TableChoices(const TtbTable& shared, const char* codeField, const char* descriptionField,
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

void TypeRightJustified(ListColumnEditor& editor, int codeLength, int keyWidth, bool blankStartsAfresh)
{
    if (codeLength == keyWidth)
        return;
    editor.SetTypingRule({
        [=](const QString& text, QChar key) {
            const bool afresh = blankStartsAfresh && key == QLatin1Char(' ');
            return RightJustifyKeyPress(afresh ? QString() : text, codeLength, keyWidth, key);
        },
        [=](const QString& text, int key) { return RightJustifyKeyUp(text, codeLength, keyWidth, key); },
    });
}
