/*
 * Fills the drop-downs of grid code columns and shapes what is typed into them. Entries come from
 * a full pass over a ledger table, giving two parallel lists: texts to show and codes to store.
 * Typing is shaped in two separate ways: a rule set on the list editor that right-justifies keys,
 * or a wrapper that forwards to another editor and upper-cases its edit box.
 */
#include "data/forms/GridChoices.h"

#include <QComboBox>
#include <QLineEdit>

#include "data/UQZDM.h"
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
        // Code 01 with description Freight shows as 01 - Freight; a blank description leaves the
        // code alone. The stored value is the code as read, untrimmed.
        choices.texts << (description.isEmpty() ? code : code + QStringLiteral(" - ") + description);
        choices.values << code;
    }
    return choices;
}

ListChoices ItemUnitChoices(const QString& item)
{
    const QString code = item.trimmed();
    // Captures code by reference, which holds because TableChoices runs the filter before it
    // returns.
    return TableChoices(QZDM->UOM2, "alternativeuom", nullptr, [&code](const TDataSet& unit) {
        return !code.isEmpty()
            && unit.FieldByName(QStringLiteral("itemcode"))
                   .AsString()
                   .trimmed()
                   .compare(code, Qt::CaseInsensitive)
            == 0;
    });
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

UpperCaseListEditor::UpperCaseListEditor(std::shared_ptr<ListColumnEditor> list)
    : list_(std::move(list))
{
}

QWidget* UpperCaseListEditor::Create(QWidget* parent)
{
    QWidget* editor = list_->Create(parent);
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo != nullptr && combo->lineEdit() != nullptr) {
        QLineEdit* box = combo->lineEdit();
        QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
            const QString upper = text.toUpper();
            if (upper == text)
                return;
            // setText puts the cursor at the end, hence the restore, and emits no textEdited, so
            // this handler does not run again.
            const int cursor = box->cursorPosition();
            box->setText(upper);
            box->setCursorPosition(cursor);
        });
    }
    return editor;
}

void UpperCaseListEditor::Load(QWidget* editor, const QString& value) { list_->Load(editor, value); }

QString UpperCaseListEditor::Value(QWidget* editor) const { return list_->Value(editor); }
