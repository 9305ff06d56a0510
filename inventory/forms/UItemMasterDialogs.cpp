/*
 * Builds three dialogs: an editor for the standard units of measure, a two-view lookup of
 * equipment cost codes, and a prompt that deletes an item's contracts up to a chosen date. The
 * units editor works straight on the caller's table, so its changes need no handing back. The
 * lookup instead leaves its result in ChosenCode and ChosenDescription for the caller to read
 * after it closes. The purge dialog does its deletion itself and closes as accepted only
 * afterwards. Table work started from a button or tool action goes through guarded.
 */
#include "inventory/forms/UItemMasterDialogs.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/host/HostCodeFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQEQDM.h"
#include "inventory/ItemCompanionRules.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/IncrementalSearch.h"
#include "platform/ui/ToolBar.h"

namespace {

constexpr int UnitsHelp = 668;
constexpr int PurgeHelp = 692;
constexpr int EquipmentCodeWidth = 12;

// Tries the partial match first; the right-justified search, at a width of 12, runs only when that
// finds nothing. Both lookup views share this and differ only in the field they pass.
bool SearchEquipmentCode(TDataSet& codes, const QString& field, const QString& text)
{
    return SearchPartial(codes, field, text) || SearchRightJustified(codes, field, text, EquipmentCodeWidth);
}

}

// source_ points at the caller's table, so that table must outlive the dialog, and moving through
// the grid moves the caller's cursor too.
Tuommaint::Tuommaint(TtbTable& standardUnits, QWidget* parent)
    : QDialog(parent)
    , units_(standardUnits)
    , source_(&standardUnits)
{
    setObjectName(QStringLiteral("uommaint"));
    setWindowTitle(QStringLiteral("Units of Measure Maintenance"));
    {
        const HourglassCursor busy;
        // Has to come before the Refresh or Open below, so that units added from the items are
        // among the rows the grid shows. The enclosing block ends the busy cursor before the
        // widgets are built.
        inventory::FillStandardUnitsFromItems(*units_.Database());
        if (units_.Active())
            units_.Refresh();
        else
            units_.Open();
    }
    auto* layout = new QVBoxLayout(this);
    auto* tools = new TToolBar(this);
    QAction* finish = tools->addAction(QStringLiteral("Finish"));
    QAction* add = tools->addAction(QStringLiteral("Add new record"));
    QAction* first = tools->addAction(QStringLiteral("First Record"));
    QAction* prior = tools->addAction(QStringLiteral("Previous Record"));
    QAction* next = tools->addAction(QStringLiteral("Next Record"));
    QAction* last = tools->addAction(QStringLiteral("Last Record"));
    QAction* remove = tools->addAction(QStringLiteral("Delete"));
    QAction* help = tools->addAction(QStringLiteral("Help"));
    layout->addWidget(tools);
    Grid = new TDBGrid(this);
    Grid->SetDataSource(&source_);
    // Each entry is field name, column width and title, separated by tabs: the unit column is 19
    // wide and the conversion column 21.
    Grid->SetSelected({ QStringLiteral("unit\t19\tUnit of Measure"), QStringLiteral("defconversion\t21\tDefault Conversion") });
    layout->addWidget(Grid);
    connect(finish, &QAction::triggered, this, &QDialog::accept);
    // Qt does not support exceptions leaving a slot, so each table step is wrapped in guarded.
    connect(add, &QAction::triggered, this, [this] { guarded([this] { units_.Append(); }); });
    connect(first, &QAction::triggered, this, [this] { guarded([this] { units_.First(); }); });
    connect(prior, &QAction::triggered, this, [this] { guarded([this] { units_.Prior(); }); });
    connect(next, &QAction::triggered, this, [this] { guarded([this] { units_.Next(); }); });
    connect(last, &QAction::triggered, this, [this] { guarded([this] { units_.Last(); }); });
    // A row still being inserted is not in the table yet, so it is dropped with Cancel; a stored
    // row is deleted. On an empty table the action does nothing.
    connect(remove, &QAction::triggered, this, [this] {
        guarded([this] {
            if (units_.State() == TDataSetState::dsInsert)
                units_.Cancel();
            else if (!units_.IsEmpty())
                units_.Delete();
        });
    });
    connect(help, &QAction::triggered, this, [] { ShowHelpContext(UnitsHelp); });
    // finished is emitted for accept and reject alike, so a row left in edit or insert is dealt
    // with whichever way the dialog closes.
    connect(this, &QDialog::finished, this, [this] { guarded([this] { units_.CheckBrowseMode(); }); });
    Grid->View().installEventFilter(this);
}

bool Tuommaint::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        // Help follows the selected column: 666 for the unit, 667 for anything else.
        ShowHelpContext(Grid->SelectedField() == QLatin1String("unit") ? 666 : 667);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Without KQEQDM both views are still set up, but neither has a data set behind it; done checks
// for that before reading a code.
TeqCostCodeLookup::TeqCostCodeLookup(QWidget* parent)
    : TTwoViewLookup(QStringLiteral("Equipment Cost Code Lookup"), parent)
{
    TDataSource* standard = nullptr;
    if (KQEQDM != nullptr) {
        // Opens only what is closed, since these tables are shared through KQEQDM; the dialog does
        // not close them again.
        for (TtbTable* codes : { &KQEQDM->EQCOSTCODES, &KQEQDM->EQSTDCOSTCODES })
            if (!codes->Active())
                codes->Open();
        equipmentCodes_.SetDataSet(&KQEQDM->EQCOSTCODES);
        standard = &KQEQDM->dseqscostcodes;
    }
    const QString width = QString::number(CodeMasks.CodeDisplayWidth.eqCostCode);
    // The field names here must agree with those done reads: cccode and ccdesc for the first view,
    // sccode and scdesc for the standard one.
    SetViews({ EqCostCodeTerm + QStringLiteral("s"), &equipmentCodes_,
                 { QStringLiteral("cccode\t") + width + QLatin1Char('\t') + EqCostCodeTerm,
                     QStringLiteral("ccdesc\t30\tDescription") },
                 [](TDataSet& codes, const QString& text) { return SearchEquipmentCode(codes, QStringLiteral("cccode"), text); } },
        { QStringLiteral("Standard ") + EqCostCodeTerm + QStringLiteral("s"), standard,
            { QStringLiteral("sccode\t") + width + QLatin1Char('\t') + EqCostCodeTerm,
                QStringLiteral("scdesc\t30\tDescription") },
            [](TDataSet& codes, const QString& text) { return SearchEquipmentCode(codes, QStringLiteral("sccode"), text); } });
    ChooseStartView(false, false);
}

void TeqCostCodeLookup::FixOnStandardCodes()
{
    // The view is switched first, then View is disabled so the user cannot use it to change back.
    ShowView(StandardView);
    View->setEnabled(false);
}

// Copies the current row's code and description before the base class finishes the dialog.
// Accepting with no data set, a closed one or no rows leaves both members as they were, so an
// accepted result alone does not mean a code was picked.
void TeqCostCodeLookup::done(int result)
{
    if (result == Accepted) {
        const bool standard = CurrentView() == StandardView;
        TDataSet* codes = CurrentDataSet();
        if (codes && codes->Active() && !codes->IsEmpty()) {
            ChosenCode = codes->FieldByName(standard ? QStringLiteral("sccode") : QStringLiteral("cccode")).AsString();
            ChosenDescription = codes->FieldByName(standard ? QStringLiteral("scdesc") : QStringLiteral("ccdesc")).AsString();
        }
    }
    TTwoViewLookup::done(result);
}

TPurgeContracts::TPurgeContracts(TtbDatabase& database, const QString& item, QWidget* parent)
    : QDialog(parent)
    , database_(database)
    , item_(item)
{
    setObjectName(QStringLiteral("PurgeContracts"));
    setWindowTitle(QStringLiteral("Purge Expired Contracts"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Purge vendor contracts with an end date of or before ... "), this));
    PurgeDate = new TDateEdit(this);
    PurgeDate->setCalendarPopup(true);
    PurgeDate->setToolTip(QStringLiteral("Enter end date to purge contracts to "));
    // The lowest date stands for "no date chosen yet".
    PurgeDate->setMinimumDate(QDate(1900, 1, 1));
    // Qt shows this text in place of the minimum date, so the field looks blank until a date is
    // chosen. It is a space because an empty text would switch the feature off.
    PurgeDate->setSpecialValueText(QStringLiteral(" "));
    // Starts the field at "no date"; otherwise BtnSaveClick could take the widget's own starting
    // date for one the user had chosen.
    PurgeDate->setDate(PurgeDate->minimumDate());
    row->addWidget(PurgeDate);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* accept = new QPushButton(QStringLiteral("&Accept"), this);
    accept->setToolTip(QStringLiteral("Save Changes"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setToolTip(QStringLiteral("Cancel Changes"));
    auto* finish = new QPushButton(QStringLiteral("&Finish"), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    for (QPushButton* button : { accept, cancel, finish, help })
        buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(accept, &QPushButton::clicked, this, [this] { guarded([this] { BtnSaveClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(finish, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(PurgeHelp); });
    installEventFilter(this);
    PurgeDate->installEventFilter(this);
}

// Answering No returns with the dialog still open, and an exception from the purge also skips
// accept, so an accepted result means the purge call returned normally.
void TPurgeContracts::BtnSaveClick()
{
    // The minimum doubles as the "not chosen" mark, so 1 January 1900 itself is refused and 2
    // January 1900 is the earliest date that can be purged to.
    if (PurgeDate->date() == PurgeDate->minimumDate()) {
        PurgeDate->setFocus();
        throw Exception(QStringLiteral("You must select a date to purge to !"));
    }
    if (!dialogs().confirmYesNo(QStringLiteral("Are you sure that you want to delete all vendor contracts for item ")
            + item_ + QLatin1Char('\n') + QStringLiteral("that ended before ") + PurgeDate->text()
            + QStringLiteral("  ?")))
        return;
    inventory::PurgeContracts(database_, item_, PurgeDate->date());
    accept();
}

// Watches both the dialog and the date field. Returning true stops a handled key at the field;
// passed on to the dialog, it would come through this filter again and act twice.
bool TPurgeContracts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
        reject();
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        ShowHelpContext(PurgeHelp);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
