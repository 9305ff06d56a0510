#include "shell/UStdTextMaint.h"

#include <QAction>
#include <QToolBar>

#include "data/forms/ListEditor.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GuardedStep.h"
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
    RowHeightPercent = std::max(100, RowHeightPercent - 100);
    Editor->Grid->SetRowHeightPercent(RowHeightPercent);
}

void TStdTextMaint::Closing()
{
    StoreOrDropPendingRow(
        Table, !Table.FieldByName(QStringLiteral("stdtextcode")).AsString().trimmed().isEmpty());
}
