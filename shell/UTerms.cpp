/*
 * Sets up the grid window over the arterms table. The constructor attaches the table's rules and
 * its index order before Open, then configures the editor and grid, and Closing settles a row that
 * is still pending.
 */
#include "shell/UTerms.h"

#include "data/forms/ListEditor.h"
#include "platform/ui/DBGrid.h"
#include "shell/SetupTableRules.h"

TTerms::TTerms(TtbDatabase& database, QWidget* parent)
    : TSetupListWindow(database, QStringLiteral("arterms"), QStringLiteral("Terms"), 1640, parent)
{
    setObjectName(QStringLiteral("Terms"));
    AttachTermsRules(Table);
    Table.SetIndexFieldNames(QStringLiteral("termscode"));
    Open();
    Editor->DeleteQuestion = QStringLiteral("Are you sure you want to delete this terms code?");
    Editor->AskBeforeDroppingNew = false;
    TDBGrid& grid = *Editor->Grid;
    // Each entry is field, width and heading, parted by tabs: "termscode\t6\tCode" shows termscode
    // 6 wide under "Code".
    grid.SetSelected({ QStringLiteral("termscode\t6\tCode"), QStringLiteral("numberofdays\t4\tDays"),
        QStringLiteral("eonmflag\t10\tEnd of Next Month"), QStringLiteral("settlementdays\t8\tDisc Days"),
        QStringLiteral("settlementdisc\t10\tDiscount") });
    grid.SetControlType({ QStringLiteral("eonmflag;CheckBox;1;0") });
    grid.SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("TermsGrid"));
    grid.LoadLayout();
    Editor->ColumnHelp = { { QStringLiteral("termscode"), 1643 }, { QStringLiteral("numberofdays"), 1644 },
        { QStringLiteral("eonmflag"), 1645 }, { QStringLiteral("settlementdays"), 1647 },
        { QStringLiteral("settlementdisc"), 1648 } };
}

void TTerms::Closing()
{
    // The flag says whether the row has a code; because of the trim, a code made of blanks counts
    // as none.
    StoreOrDropPendingRow(
        Table, !Table.FieldByName(QStringLiteral("termscode")).AsString().trimmed().isEmpty());
}
