/*
 * Sets up the grid for editing retainage rules, each a code, a description and four parameters.
 * The constructor attaches the table's rules before opening it, and closing settles a pending row
 * by its code.
 */
#include "shell/URetentions.h"

#include "data/forms/ListEditor.h"
#include "platform/ui/DBGrid.h"
#include "shell/SetupTableRules.h"

TRetentions::TRetentions(TtbDatabase& database, QWidget* parent)
    : TSetupListWindow(database, QStringLiteral("poretrule"), QStringLiteral("Retainage Setup"), 1630, parent)
{
    setObjectName(QStringLiteral("Retentions"));
    AttachRetentionRules(Table);
    Open();
    // Each entry is field, width and title split by tabs: parameter1 is 10 wide under "Retainage
    // %".
    Editor->Grid->SetSelected(
        { QStringLiteral("retrulecode\t6\tCode"), QStringLiteral("description\t30\tDescription"),
            QStringLiteral("parameter1\t10\tRetainage %"), QStringLiteral("parameter2\t10\tProportion"),
            QStringLiteral("parameter3\t10\tFinal %"), QStringLiteral("parameter4\t10\tPeriod") });
    Editor->ColumnHelp = { { QStringLiteral("retrulecode"), 1633 }, { QStringLiteral("description"), 1631 },
        { QStringLiteral("parameter1"), 1634 }, { QStringLiteral("parameter2"), 1635 },
        { QStringLiteral("parameter3"), 1636 }, { QStringLiteral("parameter4"), 1637 } };
}

void TRetentions::Closing()
{
    // A code of spaces counts as missing, whatever the other columns hold.
    StoreOrDropPendingRow(
        Table, !Table.FieldByName(QStringLiteral("retrulecode")).AsString().trimmed().isEmpty());
}
