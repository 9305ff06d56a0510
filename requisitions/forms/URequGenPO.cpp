// "Generate Orders from Requisitions".

#include "requisitions/forms/URequGenPO.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "data/host/KQGlobals.h"
#include "orders/OrderRecords.h"
#include "platform/core/Errors.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "requisitions/URequDM.h"

namespace {

// A date box that may stay empty: its lowest date stands for "no bound".
QDateEdit* optionalDateBox(QWidget* parent)
{
    auto* box = new TDateEdit(parent);
    box->setCalendarPopup(true);
    // Qt shows the special text on the lowest date, so the box starts out looking empty.
    box->setMinimumDate(QDate(1900, 1, 1));
    box->setSpecialValueText(QStringLiteral(" "));
    box->setDate(box->minimumDate());
    return box;
}

// Turns the lowest date back into a null date: 1 January 1900 gives no bound, any later date gives
// itself. Both date boxes must come from optionalDateBox for this to hold.
QDate optionalDate(const QDateEdit* box) { return box->date() == box->minimumDate() ? QDate() : box->date(); }

}

// The range lists are read in the initialiser list because the rows built below are filled from
// them.
TRequGenPO::TRequGenPO(TRequDM& dm, QWidget* parent)
    : QDialog(parent)
    , lists_(dm.OrderRangeLists())
    , subcontractsAllowed_(SubcontractsAllowed())
{
    setWindowTitle(QStringLiteral("Generate Orders from Requisitions"));
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    layout->addWidget(pages);

    auto* general = new QWidget(pages);
    auto* generalLayout = new QVBoxLayout(general);
    auto* ranges = new QGridLayout;
    generalLayout->addLayout(ranges);
    ranges->addWidget(new QLabel(QStringLiteral("From"), general), 0, 1);
    ranges->addWidget(new QLabel(QStringLiteral("To"), general), 0, 2);
    // Grid row 0 holds the From and To headings, so the text ranges take rows 1 to 3 and the
    // delivery dates row 4.
    Vendors = AddRangeRow(ranges, 1, QStringLiteral("Vendors"), lists_.Vendors, ReqRangeKind::Vendor);
    Jobs = AddRangeRow(ranges, 2, QStringLiteral("Jobs"), lists_.Jobs, ReqRangeKind::Job);
    CostCodes
        = AddRangeRow(ranges, 3, QStringLiteral("Cost Codes"), lists_.CostCodes, ReqRangeKind::CostCode);
    FirstDate = optionalDateBox(general);
    LastDate = optionalDateBox(general);
    ranges->addWidget(new QLabel(QStringLiteral("Delivery Dates"), general), 4, 0);
    ranges->addWidget(FirstDate, 4, 1);
    ranges->addWidget(LastDate, 4, 2);
    SeparateOrders = new QCheckBox(QStringLiteral("Create separate orders for each cost code"), general);
    generalLayout->addWidget(SeparateOrders);
    auto* types = new QGroupBox(QStringLiteral("Order Type Selection"), general);
    auto* typesLayout = new QGridLayout(types);
    CreatePOs = new QCheckBox(QStringLiteral("Create Purchase Orders"), types);
    CreateSubs = new QCheckBox(QStringLiteral("Create Subcontracts"), types);
    CreateMixed = new QCheckBox(QStringLiteral("Create Subcontracts for all  "), types);
    VendorType = new QComboBox(types);
    VendorType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    typesLayout->addWidget(CreatePOs, 0, 0, 1, 3);
    typesLayout->addWidget(CreateSubs, 1, 0, 1, 3);
    typesLayout->addWidget(CreateMixed, 2, 0);
    typesLayout->addWidget(VendorType, 2, 1);
    typesLayout->addWidget(
        new QLabel(QStringLiteral("vendors and Purchase Orders for all others."), types), 2, 2);
    generalLayout->addWidget(types);
    pages->addTab(general, QStringLiteral("General Options"));

    auto* wbsPage = new QWidget(pages);
    auto* wbsGrid = new QGridLayout(wbsPage);
    wbsGrid->addWidget(new QLabel(QStringLiteral("From"), wbsPage), 0, 1);
    wbsGrid->addWidget(new QLabel(QStringLiteral("To"), wbsPage), 0, 2);
    // Index 0 belongs to field WBS1 and stands in grid row 1, below the headings. The label is the
    // one the line field shows elsewhere.
    for (int i = 0; i < kWbsRanges; ++i)
        WBS[i] = AddRangeRow(wbsGrid, i + 1,
            dm.ReqDetail.FieldByName(QStringLiteral("WBS") + QString::number(i + 1)).DisplayLabel(),
            lists_.WBS[i], ReqRangeKind::WBS);
    pages->addTab(wbsPage, QStringLiteral("WBS Options"));

    auto* buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // BitBtn2Click throws when no order type is checked, so the click runs through guarded.
    connect(OkButton, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn2Click(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Uses clicked, not toggled, because setChecked does not send clicked: neither the settings
    // loaded below nor MakeExclusive clearing a box starts these handlers.
    connect(CreatePOs, &QCheckBox::clicked, this, [this] { CreatePOsClick(); });
    connect(CreateSubs, &QCheckBox::clicked, this, [this] { CreateSubsClick(); });
    connect(CreateMixed, &QCheckBox::clicked, this, [this] { CreateMixedClick(); });

    const ReqGenPOSettings settings = ReqGenPOSettings::Load();
    SeparateOrders->setChecked(settings.SeparateOrders);
    if (subcontractsAllowed_) {
        VendorType->addItems(VendorTypeNames);
        // A stored index past the end of the list selects nothing. If the list had three names, 2
        // would select the last one and 3 would become -1.
        VendorType->setCurrentIndex(settings.VenType < VendorType->count() ? settings.VenType : -1);
        // 1 stands for purchase orders, 2 for subcontracts and any other stored value for the
        // mixed run; FormClose writes the same numbers.
        QCheckBox* checked = settings.OrderCreateType == 1 ? CreatePOs
            : settings.OrderCreateType == 2                ? CreateSubs
                                                           : CreateMixed;
        checked->setChecked(true);
    } else {
        // Without the subcontract right only purchase orders can be made, whatever order type was
        // stored.
        for (QWidget* off : std::initializer_list<QWidget*> { CreateSubs, CreateMixed, VendorType })
            off->setEnabled(false);
        CreatePOs->setChecked(true);
    }
}

TRequGenPO::RangeRow TRequGenPO::AddRangeRow(
    QGridLayout* grid, int row, const QString& label, const QStringList& entries, ReqRangeKind kind)
{
    RangeRow range;
    grid->addWidget(new QLabel(label, this), row, 0);
    for (QComboBox** box : { &range.First, &range.Last }) {
        *box = new QComboBox(this);
        (*box)->setEditable(true);
        (*box)->addItems(entries);
        (*box)->setEditText(QString());
        (*box)->setProperty("rangeKind", int(kind));
        (*box)->setProperty("rangeEntries", entries);
        // The kind and the list travel with the box as properties, so RangeBoxExit can check a box
        // without knowing its row. The pointer is copied because box points into the local range,
        // which is gone when the signal fires.
        QComboBox* self = *box;
        connect(self->lineEdit(), &QLineEdit::editingFinished, this, [this, self] { RangeBoxExit(self); });
        grid->addWidget(*box, row, box == &range.First ? 1 : 2);
    }
    return range;
}

bool TRequGenPO::RangeBoxExit(QComboBox* box)
{
    try {
        // Takes the checked form of the entry, which may differ from what was typed, and writes it
        // back only when it does.
        const QString entry = CheckedRangeEntry(ReqRangeKind(box->property("rangeKind").toInt()),
            box->currentText(), box->property("rangeEntries").toStringList());
        if (entry != box->currentText())
            box->setEditText(entry);
        return true;
    } catch (const Exception& error) {
        // A refused entry is selected so that typing replaces it. The message is shown here and
        // the exception ends here; callers learn of it through the false result.
        box->setFocus();
        box->lineEdit()->selectAll();
        dialogs().error(error.message());
        return false;
    }
}

void TRequGenPO::MakeExclusive(QCheckBox* checked)
{
    // Unchecking a box leaves the other two alone, so all three can be off. BitBtn2Click tests for
    // that.
    if (!checked->isChecked())
        return;
    for (QCheckBox* other : { CreatePOs, CreateSubs, CreateMixed })
        if (other != checked)
            other->setChecked(false);
}

void TRequGenPO::CreatePOsClick() { MakeExclusive(CreatePOs); }
void TRequGenPO::CreateSubsClick() { MakeExclusive(CreateSubs); }
void TRequGenPO::CreateMixedClick() { MakeExclusive(CreateMixed); }

void TRequGenPO::BitBtn2Click()
{
    if (!CreatePOs->isChecked() && !CreateSubs->isChecked() && !CreateMixed->isChecked())
        throw Exception(QStringLiteral("You must select an order type to create."));
    // Lists both ends of each range, the three text ranges first and then the WBS rows.
    const auto boxes = [this] {
        std::vector<QComboBox*> all { Vendors.First, Vendors.Last, Jobs.First, Jobs.Last, CostCodes.First,
            CostCodes.Last };
        for (const RangeRow& row : WBS)
            all.insert(all.end(), { row.First, row.Last });
        return all;
    }();
    // Checks the boxes again, since a text refused earlier can still stand in its box. The first
    // refusal keeps the dialog open, so one OK shows at most one message about the ranges.
    for (QComboBox* box : boxes)
        if (!RangeBoxExit(box))
            return;
    accept();
}

ReqOrderOptions TRequGenPO::Options() const
{
    ReqOrderOptions options;
    const auto range = [](const RangeRow& row) {
        return ReqTextRange { row.First->currentText(), row.Last->currentText() };
    };
    options.Vendor = range(Vendors);
    options.Job = range(Jobs);
    options.CostCode = range(CostCodes);
    for (int i = 0; i < kWbsRanges; ++i)
        options.WBS[i] = range(WBS[i]);
    // A date box left blank gives a null date at its end, which leaves that side of the range
    // open.
    options.DeliveryDate = { optionalDate(FirstDate), optionalDate(LastDate) };
    options.SeparateByCostCode = SeparateOrders->isChecked();
    // With neither of the first two boxes checked the run is mixed. BitBtn2Click has made sure by
    // then that one of the three is on.
    options.GenerateOrderType = CreatePOs->isChecked() ? orders::OrderType::PurchaseOrder
        : CreateSubs->isChecked()                    ? orders::OrderType::Subcontract
                                                     : kMixedGeneratedOrders;
    // The list counts from 0 and the option from 1: the first type gives 1, and no selection (-1)
    // gives 0.
    options.GenerateVendorType = VendorType->currentIndex() + 1;
    return options;
}

void TRequGenPO::FormClose()
{
    ReqGenPOSettings settings;
    // The numbers must match those the constructor reads back. With no box checked this stores 3.
    settings.OrderCreateType = CreatePOs->isChecked() ? 1 : CreateSubs->isChecked() ? 2 : 3;
    settings.VenType = VendorType->currentIndex();
    settings.SeparateOrders = SeparateOrders->isChecked();
    settings.Save();
}

void TRequGenPO::done(int result)
{
    // In Qt both accept() and reject() end in done(), so the settings are kept after Cancel as
    // well as after OK.
    FormClose();
    QDialog::done(result);
}
