/*
 * Shows one receipt line of an invoice and lets the user confirm its quantity, value, tax and
 * retainage. The edit boxes work on the invoice window's own RecTrans record, while a separate
 * read-only table finds the matching invoice line for the tax figures. OK moves the boxes into the
 * record, marks it confirmed and runs ApplyConfirmation, which posts it and recalculates the
 * invoice. Cancel, or closing the window, takes the confirmation back in the record. The page must
 * be built and the second table open before the tax split is shown.
 */
#include "invoices/forms/UAPInvZoom.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "data/MoneyFormat.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "invoices/APInvData.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"

namespace {

constexpr int invoiceDetailHelp = 1471;

// Gives the shared detail window the field names under which a receipt line keeps its unit,
// conversion factor and stock quantity.
DetailZoomWording invoiceDetailWording()
{
    DetailZoomWording wording;
    wording.alternatesPage = QStringLiteral("Alternative Items/Vendors");
    wording.unitField = "recuom";
    wording.conversionField = "recconvfact";
    wording.stockUnitsField = "recqtyinsum";
    return wording;
}

using fieldaccess::editing;
using fieldaccess::fieldOf;
using fieldaccess::number;

}

// The approvals source has no table when the host's payables module is absent; Lookup then leaves
// that box without a list.
TAPInvZoom::TAPInvZoom(APInvData& data, QWidget* parent)
    : TPODetailZoom(data.RecTrans, parent, invoiceDetailWording())
    , data_(data)
    , invoiceLine_(data.APINTrans.Database())
    , dsApprovals_(KQAPDM != nullptr ? &KQAPDM->Approvals : nullptr)
    , dsRetentions_(&QZDM->Retentions)
{
    setObjectName(QStringLiteral("APInvZoom"));
    setWindowTitle(QStringLiteral("Invoice Detail"));
    invoiceLine_.SetTableName(QStringLiteral("apintrans"));
    // FindInvoiceLine passes its key values in this order, so the two must change together.
    invoiceLine_.SetIndexFieldNames(QStringLiteral("invoiceno;receiptlineno"));
    // A table of its own, so that searching it does not move the cursor of the invoice window's
    // APINTrans.
    invoiceLine_.SetReadOnly(true);
    invoiceLine_.Open();
    ReplaceBtn->hide();
    // The host's bought-out switch is not the invoice's to change.
    BoughtOut->hide();
    const int page = Pages->insertTab(0, CreateReceiptInfo(), QStringLiteral("Receipt Info"));
    Pages->setCurrentIndex(page);

    OKBtn->setToolTip(QStringLiteral("Accept Changes"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setToolTip(QStringLiteral("Cancel Changes"));
    CancelBtn->setAutoDefault(false);
    HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
    HelpBtn->setAutoDefault(false);
    buttonRow_->addWidget(CancelBtn);
    buttonRow_->addWidget(HelpBtn);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { guarded([this] { CancelClick(); }); });
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(invoiceDetailHelp); });
    // The item pages' grids answer F1 by column, from the first topic of each.
    const std::pair<const TtbTable*, int> gridTopics[] = { { &AlternateItems, 3020 }, { &VendorPrices, 3024 },
        { &StockRows, 3030 }, { &SetComponents, 3040 } };
    // A grid is recognised by the table it shows, so this has to run after the pages are built.
    // Entering a column sets the topic to the first one plus the column's position: the third
    // column of AlternateItems gives 3020 + 2 = 3022. The handler copies grid and first, because
    // it outlives the loop.
    for (TDBGrid* grid : findChildren<TDBGrid*>())
        for (const auto& [rows, first] : gridTopics)
            if (grid->DataSource() != nullptr && grid->DataSource()->DataSet() == rows) {
                grid->setProperty("helpContext", first);
                grid->OnColEnter = [grid, first](const QString& field) {
                    const std::vector<GridColumn> columns = grid->Columns();
                    for (std::size_t i = 0; i < columns.size(); ++i)
                        if (columns[i].fieldName.compare(field, Qt::CaseInsensitive) == 0)
                            grid->setProperty("helpContext", first + int(i));
                };
            }
    BindFocusedHelp(*this, invoiceDetailHelp);

    // The line is posted before the totals are recalculated, so they work from the stored
    // confirmation. If Post throws, neither of the next two steps runs.
    ApplyConfirmation = [this] {
        data_.RecTrans.Post();
        data_.FieldEventsOff = false;
        data_.RecalcTotals();
    };
    ShowTaxSplit();
    ConfirmedQty->setFocus();
}

TAPInvZoom::~TAPInvZoom() { invoiceLine_.Close(); }

// Builds the page in two columns. The received figures on the left are labels filled once, which
// do not follow later changes; the boxes on the right are bound to the record through dsRecTrans.
QWidget* TAPInvZoom::CreateReceiptInfo()
{
    ReceiptInfo = new QWidget(Pages);
    auto* columns = new QHBoxLayout(ReceiptInfo);
    auto* received = new QFormLayout;
    auto* confirmed = new QFormLayout;
    columns->addLayout(received);
    columns->addLayout(confirmed);
    const TDataSet& line = data_.RecTrans;
    const auto figure = [&](const QString& caption, const char* field) {
        // Shown as the line grids show the field: values as money, quantities as stored.
        auto* shown = new QLabel(fieldOf(line, field).DisplayText(), ReceiptInfo);
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        received->addRow(caption, shown);
        return shown;
    };
    OrderedQuantity = figure(QStringLiteral("Qty Ordered"), "origpoqty");
    OrderedValue = figure(QStringLiteral("Value Ordered"), "origpovalue");
    ReceivedQuantity = figure(QStringLiteral("Qty Received"), "qtyreceived");
    ReceivedValue = figure(QStringLiteral("Value Received"), "valuereceived");
    Description = new QLabel(fieldaccess::text(line, "description").trimmed(), ReceiptInfo);
    Description->setWordWrap(true);
    received->addRow(QStringLiteral("Description"), Description);

    const auto box = [&](const QString& caption, const char* field, int help) {
        auto* edit = new TDBEdit(ReceiptInfo);
        edit->SetDataSource(&data_.dsRecTrans);
        edit->SetDataField(QLatin1String(field));
        edit->setProperty("helpContext", help);
        confirmed->addRow(caption, edit);
        return edit;
    };
    ConfirmedQty = box(QStringLiteral("Confirmed Qty"), "confirmedqty", 1452);
    ConfirmedRate = box(QStringLiteral("Confirmed Rate"), "confirmedrate", 1453);
    ConfirmedValue = box(QStringLiteral("Confirmed Value"), "confirmedvalue", 1454);
    ApprovalID = Lookup("approvalid", dsApprovals_, "AUTH", "ANAME");
    ApprovalID->setProperty("helpContext", 1067);
    confirmed->addRow(QStringLiteral("Approval ID"), ApprovalID);
    RetainageCode = Lookup("retentioncode", dsRetentions_, "retrulecode", "description");
    RetainageCode->setProperty("helpContext", 1472);
    confirmed->addRow(QStringLiteral("Retainage Code"), RetainageCode);
    TaxTotal = box(QStringLiteral("Tax Total $"), "confirmedtaxamount", 1347);
    // Without tax only the row is hidden. The box itself must exist, because UpdateRecord goes
    // through it in either case.
    confirmed->setRowVisible(TaxTotal, TaxInUse());
    Retention = box(QStringLiteral("Retention $"), "retentionoverride", 1345);

    // The figures and their button share one parent widget, so ShowTaxSplit can show or hide them
    // together.
    taxSplit_ = new QWidget(ReceiptInfo);
    auto* split = new QHBoxLayout(taxSplit_);
    split->setContentsMargins(0, 0, 0, 0);
    ActualTaxes = new QLabel(taxSplit_);
    ActualTaxes->setProperty("helpContext", 11113);
    TaxLiability = new QLabel(taxSplit_);
    TaxLiability->setProperty("helpContext", 11114);
    DistributeBtn = new QPushButton(QStringLiteral("..."), taxSplit_);
    DistributeBtn->setToolTip(QStringLiteral("Distribute Taxes"));
    DistributeBtn->setMaximumWidth(30);
    DistributeBtn->setAutoDefault(false);
    split->addWidget(new QLabel(QStringLiteral("Actual taxes"), taxSplit_));
    split->addWidget(ActualTaxes);
    split->addWidget(new QLabel(QStringLiteral("Tax Liability"), taxSplit_));
    split->addWidget(TaxLiability);
    split->addWidget(DistributeBtn);
    confirmed->addRow(taxSplit_);
    connect(
        DistributeBtn, &QPushButton::clicked, this, [this] { guarded([this] { DistributeTaxesClick(); }); });
    return ReceiptInfo;
}

TDBLookupCombo* TAPInvZoom::Lookup(
    const char* field, TDataSource& list, const char* code, const char* description)
{
    auto* box = new TDBLookupCombo(ReceiptInfo);
    // Without the host's payables the approval is typed.
    if (TDataSet* codes = list.DataSet()) {
        // The list table belongs to a shared module and may be open already, so it is opened only
        // when it is not.
        if (!codes->Active())
            codes->Open();
        box->SetLookupSource(&list);
        box->LookupField = QLatin1String(code);
        // Each entry holds the field name, column width and heading, separated by tabs: AUTH, 10,
        // Code.
        box->SetSelected({ QStringLiteral("%1\t10\tCode").arg(QLatin1String(code)),
            QStringLiteral("%1\t30\tDescription").arg(QLatin1String(description)) });
    }
    // Binding the value is separate from the list, so the box still edits its field when there is
    // no list.
    box->SetDataSource(&data_.dsRecTrans);
    box->SetDataField(QLatin1String(field));
    return box;
}

bool TAPInvZoom::FindInvoiceLine()
{
    // Refreshed before the search, so that figures written through another table, such as a new
    // tax split, are seen here.
    invoiceLine_.Refresh();
    return invoiceLine_.FindKey(
        { data_.InvoiceNumber(), fieldOf(data_.RecTrans, "receiptlineno").AsLargeInt() });
}

bool TAPInvZoom::TaxSplitShown()
{
    // The settings are tested first, so the invoice line is not searched for when the split cannot
    // be shown anyway.
    if (!TaxInUse() || APTaxUse() != 3)
        return false;
    // When this returns true, invoiceLine_ stands on the matching line, and ShowTaxSplit reads its
    // figures from there.
    return FindInvoiceLine() && number(invoiceLine_, "tax") != 0;
}

void TAPInvZoom::ShowTaxSplit()
{
    const bool shown = TaxSplitShown();
    taxSplit_->setVisible(shown);
    if (!shown)
        return;
    ActualTaxes->setText(MoneyText(number(invoiceLine_, "rexTaxAC")));
    TaxLiability->setText(MoneyText(number(invoiceLine_, "recTaxLB")));
}

void TAPInvZoom::DistributeTaxesClick()
{
    // The hook is optional. Whether or not one is set, the split is read again afterwards, and it
    // disappears if the line's tax has become 0.
    if (DistributeLineTax)
        DistributeLineTax();
    ShowTaxSplit();
}

// Acts only on the box bound to the named field, whatever the case of the name; a field other than
// the three confirmed figures does nothing.
void TAPInvZoom::ShowFigureAgain(const QString& field)
{
    for (TDBEdit* box : { ConfirmedQty, ConfirmedRate, ConfirmedValue })
        if (box->DataField().compare(field, Qt::CaseInsensitive) == 0)
            box->DropChange();
}

// Passes on what stands in the boxes to the record. OKClick calls it first, so an entry the user
// has not yet left is counted too.
void TAPInvZoom::UpdateRecord()
{
    for (TDBEdit* edit : { ConfirmedQty, ConfirmedRate, ConfirmedValue, TaxTotal, Retention })
        edit->UpdateRecord();
    ApprovalID->UpdateRecord();
    RetainageCode->UpdateRecord();
}

void TAPInvZoom::OKClick()
{
    UpdateRecord();
    TtbTable& line = data_.RecTrans;
    // The boxes may or may not have put the line into edit, so it is checked before fields are
    // set.
    if (!editing(line))
        line.Edit();
    // With an override of 0, the line's retentionamt is taken over as the override: 0 and 12.50
    // give 12.50, while an override of 25.00 stays.
    if (number(line, "retentionoverride") == 0 && number(line, "retentionamt") != 0)
        fieldOf(line, "retentionoverride").SetAsFloat(number(line, "retentionamt"));
    fieldOf(line, "confirmed").SetAsBoolean(true);
    // Set together with confirmed, because CancelClick tells by this pair whether it may take the
    // confirmation back.
    fieldOf(line, "conftt").SetAsBoolean(true);
    // Comes before accept, so a failed post or recalculation keeps the dialog open.
    ApplyConfirmation();
    accept();
}

void TAPInvZoom::CancelClick()
{
    TtbTable& line = data_.RecTrans;
    // A line confirmed without conftt was not confirmed through OKClick, which sets both, so its
    // confirmation is left untouched.
    const bool elsewhere = fieldOf(line, "confirmed").AsBoolean() && !fieldOf(line, "conftt").AsBoolean();
    if (!elsewhere) {
        if (!editing(line))
            line.Edit();
        fieldOf(line, "confirmedqty").SetAsFloat(0);
        fieldOf(line, "confirmedvalue").SetAsFloat(0);
        const double received = number(line, "qtyreceived");
        // The rate goes back to the received one: 45.00 for 10 units gives 4.50. With nothing
        // received the rate stays as it is, which avoids a division by zero.
        if (received != 0)
            fieldOf(line, "confirmedrate").SetAsFloat(number(line, "valuereceived") / received);
        fieldOf(line, "confirmed").SetAsBoolean(false);
        fieldOf(line, "conftt").SetAsBoolean(false);
        data_.FieldEventsOff = false;
    }
    // The base class is named on purpose: a plain reject() would call the override below, which
    // calls CancelClick again without end.
    QDialog::reject();
}

// Qt sends Escape and the window's close button here, so both undo the confirmation just as the
// Cancel button does.
void TAPInvZoom::reject()
{
    guarded([this] { CancelClick(); });
}
