/*
 * Shows the receipt delivery conditions as a one-column editable list in description order, and on
 * closing settles a row still being entered.
 */
#include "shell/URecDelCond.h"

#include "data/forms/ListEditor.h"
#include "platform/ui/DBGrid.h"
#include "shell/SetupTableRules.h"

TRecDelCond::TRecDelCond(TtbDatabase& database, QWidget* parent)
    : TSetupListWindow(
        database, QStringLiteral("recdelcond"), QStringLiteral("Receipt Delivery Conditions"), 1650, parent)
{
    setObjectName(QStringLiteral("RecDelCond"));
    Table.SetIndexFieldNames(QStringLiteral("description"));
    Open();
    Editor->DeleteQuestion = QStringLiteral("Are you sure you want to delete this record ?");
    Editor->Grid->SetSelected({ QStringLiteral("description\t43\tDelivery Condition") });
    Editor->DefaultColumnHelp = 1653;
}

void TRecDelCond::Closing()
{
    // Spaces alone count as no description, because the text is trimmed before the emptiness test.
    StoreOrDropPendingRow(
        Table, !Table.FieldByName(QStringLiteral("description")).AsString().trimmed().isEmpty());
}
