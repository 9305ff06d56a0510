/*
 * Sets up the maintenance window for the icjobpricing table on top of TSetupListWindow, which
 * supplies Table and Editor. The constructor attaches the table's rules, opens it and gives the
 * grid its columns, price-list choices, layout and help topics. Job and vendor codes come from
 * modal pickers: eventFilter catches F4, and PickerClick writes the chosen code into the current
 * row. The price lists offered are read from PriceCodes, a second table opened read-only.
 */
#include "shell/UICJobPricelist.h"

#include <QKeyEvent>
#include <QTableView>

#include "data/Uutils.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/ListEditor.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UJobLookup.h"
#include "data/host/forms/UVendorLookup.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/GuardedStep.h"
#include "shell/SetupTableRules.h"

TICJobPricelist::TICJobPricelist(TtbDatabase& database, QWidget* parent)
    : TSetupListWindow(database, QStringLiteral("icjobpricing"),
        QStringLiteral("Pricelist / Job / Vendor Table Maintenance"), 2620, parent)
    , PriceCodes(&database)
{
    setObjectName(QStringLiteral("ICJobPricelist"));
    PriceCodes.SetTableName(QStringLiteral("icpricecode"));
    PriceCodes.SetReadOnly(true);
    PriceCodes.Open();
    // The rules are given PriceCodes already open and are attached before Open(). The edit mask
    // has to wait until after it, since it is set on a field of the table.
    AttachJobPriceListRules(Table, PriceCodes);
    Open();
    Table.FieldByName(QStringLiteral("job")).SetEditMask(CodeMasks.JobEditMask);
    TDBGrid& grid = *Editor->Grid;
    grid.SetSelected({ QStringLiteral("job\t8\tJob"), QStringLiteral("JobDesc\t13\tDescription"),
        QStringLiteral("pricelist\t8\tPricelist"), QStringLiteral("PriceListDesc\t10\tPricelist Description"),
        QStringLiteral("vendor\t8\tVendor"), QStringLiteral("VendorName\t15\tVendor Name") });
    grid.SetColumnEditor(QStringLiteral("pricelist"), std::make_shared<ListColumnEditor>([this] {
        ListChoices choices;
        // The codes are read again each time the choices are asked for. The walk leaves PriceCodes
        // at its end, so no other code may count on its position.
        for (PriceCodes.First(); !PriceCodes.Eof(); PriceCodes.Next())
            choices.texts << PriceCodes.FieldByName(QStringLiteral("pricelistcode")).AsString().trimmed();
        return choices;
    }));
    grid.SetLayoutKey(QStringLiteral("software\\quorvel\\inv"), QStringLiteral("ICJobPricelistPGrid"));
    grid.LoadLayout();
    grid.View().installEventFilter(this);
    Editor->ColumnHelp = { { QStringLiteral("job"), 2630 }, { QStringLiteral("JobDesc"), 2631 },
        { QStringLiteral("pricelist"), 2632 }, { QStringLiteral("PriceListDesc"), 2633 },
        { QStringLiteral("vendor"), 11103 }, { QStringLiteral("VendorName"), 11104 } };
    // The defaults must be set before RestoreFormPlacement, which falls back on them when no
    // placement is stored.
    DefaultFormLeft = 200;
    DefaultFormHeight = 226;
    DefaultFormWidth = 409;
    RestoreFormPlacement(*this);
}

TICJobPricelist::~TICJobPricelist()
{
    // Saving the placement can throw, and an exception must not leave a destructor.
    guarded([this] { SaveFormPlacement(*this); });
}

// Does nothing when the host module behind the picker is absent or another column is selected. A
// cancelled picker returns before Edit(), so the row is left untouched.
void TICJobPricelist::PickerClick()
{
    const QString field = Editor->Grid->SelectedField();
    QString chosen;
    if (field == QLatin1String("job")) {
        if (KQJCDM == nullptr)
            return;
        TJobLookup picker(this);
        const QString typed = Table.FieldByName(field).AsString().trimmed();
        picker.SetSearchText(RightJustifyPadding(typed, CodeMasks.JobCodeLength, 10));
        if (RunDialog(picker) != QDialog::Accepted)
            return;
        // The picker hands over its result in a global, which is read only after the dialog was
        // accepted.
        chosen = LookupJobCode;
    } else if (field == QLatin1String("vendor")) {
        if (KQAPDM == nullptr)
            return;
        TVendorLookup picker(this);
        if (RunDialog(picker) != QDialog::Accepted)
            return;
        chosen = LookupVendorCode;
    } else {
        return;
    }
    // A row already being edited or inserted keeps its state and its other changes.
    if (Table.State() == TDataSetState::dsBrowse)
        Table.Edit();
    Table.FieldByName(field).SetAsString(chosen);
}

void TICJobPricelist::Closing() { CloseJobPriceList(Table); }

bool TICJobPricelist::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString field = Editor->Grid->SelectedField();
        // F4 is consumed on the job and vendor columns, so the grid does not act on it as well; on
        // other columns it passes to the base class. The call is guarded because exceptions must
        // not travel through Qt's event dispatch.
        if (key->key() == Qt::Key_F4 && (field == QLatin1String("job") || field == QLatin1String("vendor"))) {
            guarded([this] { PickerClick(); });
            return true;
        }
    }
    return TSetupListWindow::eventFilter(watched, event);
}
