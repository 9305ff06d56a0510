/*
 * Maintains the return types in a grid bound straight to their table, so there is no second copy
 * of the records to keep in step. The constructor sets up the fields and event handlers before it
 * opens the table, and the tool bar's record steps then work on that same table. The steps run
 * through guarded, so that an exception does not travel into Qt's signal delivery. A record still
 * being edited is posted when the window closes, and a failed post keeps the window open.
 */
#include "returns/forms/URACodes.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QVBoxLayout>

#include "data/LockHandler.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ToolBar.h"

TRACodes::TRACodes(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RACodes"));
    setWindowTitle(QStringLiteral("Return Type Maintenance"));
    setAttribute(Qt::WA_DeleteOnClose);
    RACodes.SetDatabase(&QZDM->KQDATA);
    RACodes.Name = QStringLiteral("RACodes");
    RACodes.SetTableName(QStringLiteral("racode"));
    RACodes.PrepareFields();
    RACodes.FieldByName(QStringLiteral("description")).OnChange = [](TField& field) {
        // Writing the field changes it again, so the comparison ends the repetition: "damaged"
        // becomes "DAMAGED", which already equals its own upper case.
        if (field.AsString() != field.AsString().toUpper())
            field.SetAsString(field.AsString().toUpper());
    };
    // A new type starts as not for credit, which gives the check box a definite False instead of
    // an unset value.
    RACodes.OnNewRecord
        = [](TDataSet& codes) { codes.FieldByName(QStringLiteral("credit")).SetAsBoolean(false); };
    const auto handler = LockedRecordHandler(QStringLiteral("return type"));
    RACodes.OnPostError = RACodes.OnEditError = RACodes.OnDeleteError = handler;

    auto* layout = new QVBoxLayout(this);
    Tools = new TToolBar(this);
    const auto action = [this](const QString& hint, auto step) {
        QAction* a = Tools->addAction(hint);
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [step] { guarded(step); });
        return a;
    };
    action(QStringLiteral("Finish"), [this] { FinishClick(); })->setShortcut(Qt::Key_F3);
    action(QStringLiteral("Add new record"), [this] { AddClick(); });
    action(QStringLiteral("First Record"), [this] { RACodes.First(); });
    action(QStringLiteral("Previous Record"), [this] { RACodes.Prior(); });
    action(QStringLiteral("Next Record"), [this] { RACodes.Next(); });
    action(QStringLiteral("Last Record"), [this] { RACodes.Last(); });
    action(QStringLiteral("Delete"), [this] { DeleteClick(); });
    action(QStringLiteral("Help"), [] { ShowHelpContext(7001); });
    layout->addWidget(Tools);
    Grid = new TDBGrid(this);
    Grid->SetDataSource(&dsRACodes);
    Grid->SetSelected(
        { QStringLiteral("description\t35\tReturn Type"), QStringLiteral("credit\t16\tReturn for Credit") });
    Grid->SetControlType({ QStringLiteral("credit;CheckBox;True;False") });
    layout->addWidget(Grid, 1);
    RACodes.Open();
    resize(420, 300);
    if (QMdiArea* area = MdiAreaOf(parent))
        AddMdiChild(*area, this);
    RestoreFormPlacement(*this);
}

TRACodes::~TRACodes()
{
    // An exception leaving a destructor would end the program, so saving the placement runs
    // guarded.
    guarded([this] { SaveFormPlacement(*this); });
}

void TRACodes::AddClick()
{
    RACodes.Append();
    Grid->setFocus();
}

void TRACodes::DeleteClick()
{
    if (RACodes.IsEmpty())
        return;
    if (dialogs().confirmOkCancel(QStringLiteral("Are you sure you want to delete this return type?")))
        RACodes.Delete();
}

void TRACodes::FinishClick() { CloseMdiChild(*this); }

void TRACodes::closeEvent(QCloseEvent* event)
{
    try {
        // Only a record in edit or insert state has something to post. When that throws, the close
        // is refused and the window stays, so the user can correct the record.
        if (RACodes.State() == TDataSetState::dsEdit || RACodes.State() == TDataSetState::dsInsert)
            RACodes.Post();
    } catch (...) {
        event->ignore();
        handleApplicationException(std::current_exception());
        return;
    }
    event->accept();
}
