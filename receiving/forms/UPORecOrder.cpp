/*
 * Shows one purchase order without letting the user change it. The constructor copies the heading
 * from the caller's order row into labels, then opens its own podetail table limited to that order
 * and feeds it to the grid. The company's order options are read once into options_, and together
 * with the host's feature flags they decide which columns are shown. A stored layout takes
 * precedence over DefaultColumns, while the menu's reset goes to the different set in
 * ResetColumns.
 */
#include "receiving/forms/UPORecOrder.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridHelpers.h"
#include "data/host/KQGlobals.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GuardedStep.h"

namespace {

// Builds the tab-separated field, width and caption that the grid's SetSelected takes;
// column("job", 10, "Job") gives job, a tab, 10, a tab, Job.
QString column(const char* field, int width, const QString& label)
{
    return QLatin1String(field) + QLatin1Char('\t') + QString::number(width) + QLatin1Char('\t') + label;
}

// The job, extra, cost code and category columns the host has.
void addJobColumns(QStringList& columns)
{
    columns << column("job", 10, QStringLiteral("Job"));
    if (ExtrasInUse)
        columns << column("extra", 8, QStringLiteral("Extra"));
    columns << column("costcode", 12, QStringLiteral("Cost Code"));
    if (StdCategoriesExist)
        columns << column("category", 4, QStringLiteral("Category"));
}

}

TPORecOrder::TPORecOrder(const TDataSet& order, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PORecOrder"));
    setWindowTitle(QStringLiteral("Purchase Order"));
    {
        const TableScope control(QZDM->Control);
        QZDM->Control.First();
        const auto flag
            = [](const char* name) { return QZDM->Control.FieldByName(QLatin1String(name)).AsBoolean(); };
        // The flags are matched to the members of Options by position: job, item, gl, equipment,
        // deliveryDates, retentions. All are bool, so a swapped pair would still compile and pick
        // the wrong columns.
        options_ = { flag("pojobflag"), flag("poitemflag"), flag("poglflag"), flag("poequipment"),
            flag("podeldates"), flag("poretentions") };
    }
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const auto show = [&](const char* caption, const QString& value) {
        auto* label = new QLabel(value.trimmed(), this);
        form->addRow(QLatin1String(caption), label);
        return label;
    };
    const auto text
        = [&order](const char* name) { return order.FieldByName(QLatin1String(name)).AsString(); };
    OrderNumber = show("Order Number", text("ponumber"));
    VendorName = show("Vendor", text("supname"));
    Job = show("Job", text("job"));
    RequisitionNo = show("Requisition No", text("requisitionno"));
    OrderDate = show("PO Date", order.FieldByName(QStringLiteral("podate")).AsDateTime().date().toString());
    RequestedBy = show("Requested By", text("requestedby"));
    layout->addLayout(form);

    lines_.SetDatabase(&QZDM->KQDATA);
    lines_.SetTableName(QStringLiteral("podetail"));
    lines_.SetReadOnly(true);
    lines_.SetIndexFieldNames(QStringLiteral("ponumber;polineno"));
    lines_.Open();
    // Both ends of the range hold the same order number and leave out polineno, the second index
    // field, so the whole order is in range, sorted by line number.
    lines_.SetRange({ text("ponumber") }, { text("ponumber") });
    // Columns of host features the host lacks are not offered.
    const auto withdraw = [this](const char* name) {
        if (TField* field = lines_.FindField(QLatin1String(name))) {
            field->SetTag(0);
            field->SetVisible(false);
        }
    };
    // Every field gets tag 1 before the withdrawals below set some back to 0; run after them, this
    // loop would undo their tags.
    for (int i = 0; i < lines_.FieldCount(); ++i)
        lines_.Fields(i).SetTag(1);
    if (!JCPresent)
        for (const char* name : { "job", "extra", "costcode", "category" })
            withdraw(name);
    if (!EQPresent)
        for (const char* name : { "equipment", "equipcostcode" })
            withdraw(name);
    // Without job costing this may withdraw the field a second time, which changes nothing.
    if (!ExtrasInUse)
        withdraw("extra");
    Lines = new TDBGrid(this);
    Lines->SetDataSource(&source_);
    Lines->SetReadOnly(true);
    Lines->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("PORecOrdersGrid"));
    // The layout key has to be set before this call, as it names the layout to load. The default
    // columns apply only when nothing could be loaded.
    if (!Lines->LoadLayout())
        Lines->SetSelected(DefaultColumns());
    auto* popup = new QMenu(Lines);
    popup->addAction(
        QStringLiteral("Reset Columns"), this, [this] { guarded([this] { ResetColumnsClick(); }); });
    connect(popup, &QMenu::aboutToShow, popup, [popup] { guarded([popup] { AddGridPopupItems(*popup); }); });
    Lines->SetPopupMenu(popup);
    ReplaceRichEditColumns(*this, UseRichText);
    layout->addWidget(Lines, 1);
    resize(640, 400);
    RestoreFormPlacement(*this);
}

TPORecOrder::~TPORecOrder()
{
    // A destructor is noexcept, so an exception leaving it would end the program; saving the
    // placement therefore runs inside guarded.
    guarded([this] { SaveFormPlacement(*this); });
}

// Quantities, rates and the description are not in this set, but Value Received always is. With
// only the job option on, job costing present, and no extras, standard categories or tax in use,
// the result is Job, Cost Code, Value Received.
QStringList TPORecOrder::DefaultColumns() const
{
    QStringList columns;
    if (options_.job && JCPresent)
        addJobColumns(columns);
    if (options_.item)
        columns << column("itemcode", 15, QStringLiteral("Item"));
    if (options_.equipment && EQPresent)
        columns << column("equipment", 10, QStringLiteral("Equipment"))
                << column("equipcostcode", 10, QStringLiteral("Eq Cost Code"));
    if (TaxInUse())
        columns << column("taxgroup", 6, QStringLiteral("Tax Group"))
                << column("taxamount", 10, QStringLiteral("Tax"));
    columns << column("valuereceived", 12, QStringLiteral("Value Received"));
    return columns;
}

// Description, Quantity, Rate and Ext Value are always in this set, whatever the options. Unlike
// DefaultColumns it knows the account, retention and delivery date options, and it has no tax or
// received value columns.
QStringList TPORecOrder::ResetColumns() const
{
    QStringList columns;
    if (options_.item)
        columns << column("itemcode", 15, QStringLiteral("Item"));
    columns << column("description", 30, QStringLiteral("Description"))
            << column("origqtyordered", 10, QStringLiteral("Quantity"))
            << column("unitrate", 10, QStringLiteral("Rate"))
            << column("origextendedvalue", 12, QStringLiteral("Ext Value"));
    if (options_.job && JCPresent)
        addJobColumns(columns);
    if (options_.gl)
        columns << column("glaccount", 15, QStringLiteral("Account"));
    if (options_.retentions)
        columns << column("retentioncode", 6, QStringLiteral("Retention"));
    if (options_.deliveryDates)
        columns << column("deliverydate", 10, QStringLiteral("Delivery Date"));
    if (options_.equipment && EQPresent)
        columns << column("equipment", 10, QStringLiteral("Equipment"))
                << column("equipcostcode", 10, QStringLiteral("Eq Cost Code"));
    return columns;
}

void TPORecOrder::ResetColumnsClick()
{
    TRegistry().DeleteKey(Lines->LayoutKey());
    Lines->SetSelected(ResetColumns());
}
