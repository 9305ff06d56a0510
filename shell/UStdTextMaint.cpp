/*
 * Edits standard texts by code, in a grid whose text column follows the window's width. A
 * double-click or F4 in the grid opens the current row's text in a memo dialog, and an accepted
 * text goes back into the row without being posted there. Two tool-bar actions change the row
 * height, and closing settles a pending row by its code.
 */
#include "shell/UStdTextMaint.h"

#include <QAction>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTableView>
#include <QToolBar>

#include "data/forms/ListEditor.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/MemoDialog.h"
#include "shell/SetupTableRules.h"

TStdTextMaint::TStdTextMaint(TtbDatabase& database, QWidget* parent)
    : TSetupListWindow(
        database, QStringLiteral("arinvstd"), QStringLiteral("Standard Text Setup"), 1610, parent)
{
    setObjectName(QStringLiteral("StdTextMaint"));
    AttachStdTextRules(Table);
    Open();
    Editor->Grid->SetSelected(
        { QStringLiteral("stdtextcode\t10\tCode"), QStringLiteral("stdtext\t30\tText") });
    Editor->Grid->SetControlType({ QStringLiteral("stdtext;CustomEdit;Press F2 to close;F") });
    Editor->ColumnHelp = { { QStringLiteral("stdtextcode"), 1613 }, { QStringLiteral("stdtext"), 1614 } };
    Editor->Grid->OnDblClick = [this] { guarded([this] { EditTextClick(); }); };
    // The filter sits on the grid's inner view, since that receives the keys while the user is in
    // the list.
    Editor->Grid->View().installEventFilter(this);
    QAction* increase = Editor->Tools->addAction(QStringLiteral("Increase Row Height"));
    connect(increase, &QAction::triggered, this, [this] { guarded([this] { IncreaseRowHeightClick(); }); });
    QAction* reduce = Editor->Tools->addAction(QStringLiteral("Reduce Row Height"));
    connect(reduce, &QAction::triggered, this, [this] { guarded([this] { ReduceRowHeightClick(); }); });
}

void TStdTextMaint::IncreaseRowHeightClick()
{
    RowHeightPercent += 100;
    Editor->Grid->SetRowHeightPercent(RowHeightPercent);
}

void TStdTextMaint::ReduceRowHeightClick()
{
    // Steps down by 100 but stops at 100, so 300 gives 200, then 100, and stays there.
    RowHeightPercent = std::max(100, RowHeightPercent - 100);
    Editor->Grid->SetRowHeightPercent(RowHeightPercent);
}

void TStdTextMaint::EditTextClick()
{
    TMemoDialog dialog(QStringLiteral("Press F2 to close"), false, 2048, this);
    dialog.SetText(Table.FieldByName(QStringLiteral("stdtext")).AsString());
    // Cancelling leaves before the table is touched, so the row does not enter edit state.
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    // Only a browsing table needs switching to edit; a row already being inserted or edited keeps
    // its state and its other entries.
    if (Table.State() == TDataSetState::dsBrowse)
        Table.Edit();
    Table.FieldByName(QStringLiteral("stdtext")).SetAsString(dialog.Text());
}

bool TStdTextMaint::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4) {
        guarded([this] { EditTextClick(); });
        // Returning true consumes F4, so the grid does not handle it as well.
        return true;
    }
    return TSetupListWindow::eventFilter(watched, event);
}

void TStdTextMaint::resizeEvent(QResizeEvent* event)
{
    TSetupListWindow::resizeEvent(event);
    if (width() <= 315)
        return;
    // This is a copy of the columns, so the new width takes effect only through SetColumns below.
    std::vector<GridColumn> columns = Editor->Grid->Columns();
    for (GridColumn& column : columns)
        if (column.fieldName == QLatin1String("stdtext"))
            column.width = (width() - 315) / 6 + 30;
    Editor->Grid->SetColumns(columns);
}

void TStdTextMaint::Closing()
{
    StoreOrDropPendingRow(
        Table, !Table.FieldByName(QStringLiteral("stdtextcode")).AsString().trimmed().isEmpty());
}
