/*
 * Sets up the grid of price list codes and starts a new record at once, so the clerk can type
 * straight away. F2 starts another one through the same AddClick. Closing first removes a record
 * left blank, then deals with any other pending one, and only then has the visible price list
 * windows reread their codes, so that they see the stored result.
 */
#include "inventory/forms/UPriceCodes.h"

#include <QApplication>
#include <QAction>
#include <QKeyEvent>
#include <QTableView>

#include "data/forms/ListEditor.h"
#include "inventory/PriceListRules.h"
#include "inventory/forms/PendingChange.h"
#include "inventory/forms/UPriceList.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GuardedStep.h"

TPriceCodes::TPriceCodes(TtbDatabase& database, QWidget* parent)
    : TSetupListWindow(database, QStringLiteral("icpricecode"), QStringLiteral("Price Codes"), 2610, parent)
{
    setObjectName(QStringLiteral("PriceCodes"));
    inventory::AttachPriceCodeRules(Table);
    Open();
    TDBGrid& grid = *Editor->Grid;
    grid.SetSelected({ QStringLiteral("pricelistcode\t6\tPrice List Code"),
        QStringLiteral("pricelistdesc\t35\tPrice List Description") });
    grid.SetLayoutKey(QStringLiteral("quorvel\\inv\\pricecodes"), QStringLiteral("PriceCodeswwDBGrid1"));
    // Comes after SetSelected, so the two columns above stand when no layout has been kept.
    grid.LoadLayout();
    grid.View().installEventFilter(this);
    // The filter sits on the grid's view and on the window, so F2 works with the focus on either.
    installEventFilter(this);
    Editor->AddAction->setToolTip(QStringLiteral("Add new record"));
    Editor->DeleteAction->setToolTip(QStringLiteral("Delete Record"));
    Editor->DeleteQuestion = QStringLiteral("Are you sure that you want to delete this record");
    Editor->AskBeforeDroppingNew = false;
    Editor->ColumnHelp = { { QStringLiteral("pricelistcode"), 2618 }, { QStringLiteral("pricelistdesc"), 2611 } };
    resize(420, 300);
    // Comes last, once the rules, the open table and the editor's settings are in place for the
    // new record.
    Editor->AddClick();
}

bool TPriceCodes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
        guarded([this] { Editor->AddClick(); });
        // Swallowing the key keeps the view from also taking F2 as its own edit key.
        return true;
    }
    return TSetupListWindow::eventFilter(watched, event);
}

void TPriceCodes::Closing()
{
    // A new code left blank (as the window opens) is dropped silently.
    if (Table.State() == TDataSetState::dsInsert && Table.FieldByName(QStringLiteral("pricelistcode")).AsString().trimmed().isEmpty()
        && Table.FieldByName(QStringLiteral("pricelistdesc")).AsString().trimmed().isEmpty())
        Table.Cancel();
    // After the Cancel above nothing is pending. A record with only one of its two fields filled
    // is not blank and gets here still in dsInsert.
    StoreOrAskToDiscard(Table, QStringLiteral("Price code already exists"));
    // Every open price list window offers the codes as they now stand; a
    // closed one (hidden, its deletion still pending) is left alone.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* window = qobject_cast<TPriceList*>(widget); window != nullptr && window->isVisible())
            window->RefreshPriceCodes();
}
