/*
 * Extends the order line zoom: it owns a TPODetailZoom on PODetail, adds a receipt page to its
 * tabs and opens on that page. The edits are bound to the current PODetail line, while the unit
 * and condition combos write to it by hand. ShowFigures copies line values back into labels and
 * combos after a change, and reads taxes from RecTrans once LocateReceiptLine has found the
 * receipt line. The widgets belong to the dialog, so the public pointers are good only as long as
 * this object lives.
 */
#include "receiving/forms/UPORecZoom.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "data/MoneyFormat.h"
#include "data/host/KQGlobals.h"
#include "orders/forms/UPODetailZoom.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "receiving/PORecData.h"

namespace {

constexpr int helpContext = 1385;

// Quantities to date show with two decimals, as amounts do.
QString quantity(double value) { return FormatSettings::FixedNumberText(value, 2); }

}

TPORecZoom::TPORecZoom(PORecData& data, QWidget* parent)
    : data_(data)
    , zoom_(std::make_unique<TPODetailZoom>(data.PODetail, parent))
{
    QDialog& dialog = *zoom_;
    dialog.setObjectName(QStringLiteral("PORecZoom"));
    dialog.setWindowTitle(QStringLiteral("PO Receipt Detail"));
    zoom_->ReplaceBtn->hide();
    // The receipt's own page in front of the order line's pages.
    const int page = zoom_->Pages->addTab(CreateReceiptInfo(&dialog), QStringLiteral("Receipt Info"));
    // addTab puts the page last, so it has to be selected to be the one seen first.
    zoom_->Pages->setCurrentIndex(page);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Help, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(
        buttons, &QDialogButtonBox::helpRequested, &dialog, [] { ShowHelpContext(helpContext); });
    // Relies on the zoom dialog having a layout already.
    dialog.layout()->addWidget(buttons);
    // A default that the owner may replace after construction; DistributeTaxesClick calls whatever
    // is set.
    DistributeLineTax = [this] { data_.View().DistributeLineTax(); };
    ShowFigures();
    Quantity->setFocus();
}

// Defined here, where TPODetailZoom is a complete type, because the unique_ptr must be able to
// delete it.
TPORecZoom::~TPORecZoom() = default;

QDialog& TPORecZoom::Dialog() { return *zoom_; }

QWidget* TPORecZoom::CreateReceiptInfo(QWidget* parent)
{
    ReceiptInfo = new QWidget(parent);
    auto* columns = new QHBoxLayout(ReceiptInfo);
    auto* toDate = new QFormLayout;
    auto* thisReceipt = new QFormLayout;
    columns->addLayout(toDate);
    columns->addLayout(thisReceipt);
    const auto label = [this](QFormLayout& form, const QString& caption) {
        auto* shown = new QLabel(ReceiptInfo);
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        form.addRow(caption, shown);
        return shown;
    };
    OrderedQuantity = label(*toDate, QStringLiteral("Qty Ordered"));
    OrderedValue = label(*toDate, QStringLiteral("Value Ordered"));
    ReceivedQuantity = label(*toDate, QStringLiteral("Qty Rec'd to Date"));
    ReceivedValue = label(*toDate, QStringLiteral("Value to Date"));
    Description = new QLabel(ReceiptInfo);
    Description->setWordWrap(true);
    toDate->addRow(QStringLiteral("Description"), Description);

    Condition = new QComboBox(ReceiptInfo);
    conditions_.SetDatabase(data_.PODetail.Database());
    conditions_.SetTableName(QStringLiteral("recdelcond"));
    conditions_.SetReadOnly(true);
    conditions_.Open();
    // The blank row carries code 0 and has to stay first, because ShowFigures falls back to row 0.
    Condition->addItem(QString(), 0);
    for (conditions_.First(); !conditions_.Eof(); conditions_.Next())
        Condition->addItem(conditions_.FieldByName(QStringLiteral("description")).AsString().trimmed(),
            conditions_.FieldByName(QStringLiteral("code")).AsInteger());
    thisReceipt->addRow(QStringLiteral("Condition"), Condition);
    // The refresh is queued with a zero timer, so it runs from the event loop after the other
    // handlers of the same signal. ReceiptInfo is the timer's context, so a refresh still waiting
    // is dropped when the page is destroyed.
    const auto box = [this](QFormLayout& form, const QString& caption, const char* field) {
        auto* edit = new TDBEdit(ReceiptInfo);
        edit->SetDataSource(&data_.dsPODetail);
        edit->SetDataField(QLatin1String(field));
        form.addRow(caption, edit);
        // The figures to date follow once the entry's rules have run.
        QObject::connect(edit, &QLineEdit::editingFinished, ReceiptInfo,
            [this] { QTimer::singleShot(0, ReceiptInfo, [this] { guarded([this] { ShowFigures(); }); }); });
        return edit;
    };
    Quantity = box(*thisReceipt, QStringLiteral("Qty this Recpt"), "qtythistran");
    Unit = new QComboBox(ReceiptInfo);
    Unit->setEditable(true);
    thisReceipt->addRow(QStringLiteral("UOM"), Unit);
    Factor = box(*thisReceipt, QStringLiteral("Conversion"), "convfactthistran");
    Rate = box(*thisReceipt, QStringLiteral("Unit Rate Rec'd"), "thistranunitrate");
    Value = box(*thisReceipt, QStringLiteral("Value Rec'd"), "valuethistran");
    StockUnits = box(*thisReceipt, QStringLiteral("Stock Units"), "unitsrecsumttt");
    auto* taxRow = new QHBoxLayout;
    ActualTax = new QLabel(ReceiptInfo);
    TaxLiability = new QLabel(ReceiptInfo);
    DistributeBtn = new QPushButton(QStringLiteral("..."), ReceiptInfo);
    DistributeBtn->setToolTip(QStringLiteral("Distribute Taxes"));
    DistributeBtn->setMaximumWidth(30);
    taxRow->addWidget(new QLabel(QStringLiteral("Actual taxes"), ReceiptInfo));
    taxRow->addWidget(ActualTax);
    taxRow->addWidget(new QLabel(QStringLiteral("Tax Liability"), ReceiptInfo));
    taxRow->addWidget(TaxLiability);
    taxRow->addWidget(DistributeBtn);
    auto* taxes = new QWidget(ReceiptInfo);
    taxes->setObjectName(QStringLiteral("Taxes"));
    taxes->setLayout(taxRow);
    thisReceipt->addRow(taxes);
    QObject::connect(DistributeBtn, &QPushButton::clicked, ReceiptInfo,
        [this] { guarded([this] { DistributeTaxesClick(); }); });

    // The unit and the condition are lists; what is chosen goes to the line.
    const auto setLine = [this](const char* field, const QVariant& value) {
        TDataSet& line = data_.PODetail;
        // Choosing the value the line already has must not put the line into edit.
        if (line.FieldByName(QLatin1String(field)).Value() == value)
            return;
        // A line already in edit or insert keeps its pending changes; the value written below is
        // not posted here.
        if (line.State() == TDataSetState::dsBrowse)
            line.Edit();
        line.FieldByName(QLatin1String(field)).SetValue(value);
        ShowFigures();
    };
    // The activated signal comes from a user's choice and not from changes made in code, so
    // refilling the list in ShowFigures does not write to the line.
    QObject::connect(Unit, &QComboBox::activated, ReceiptInfo, [this, setLine](int) {
        guarded([this, setLine] { setLine("uomthistran", Unit->currentText().trimmed()); });
    });
    QObject::connect(Condition, &QComboBox::activated, ReceiptInfo, [this, setLine](int) {
        guarded([this, setLine] { setLine("reccondthistran", Condition->currentData()); });
    });
    return ReceiptInfo;
}

bool TPORecZoom::TaxShown() const
{
    // LocateReceiptLine stands last so that it is called only when tax is in use with setting 3,
    // and RecTrans is read only after it succeeds. A negative tax, say -4.50, shows the boxes too.
    if (!TaxInUse() || APTaxUse() != 3 || !data_.LocateReceiptLine())
        return false;
    const TtbTable& receiptLine = data_.RecTrans;
    return !receiptLine.FieldByName(QStringLiteral("taxgroup")).AsString().trimmed().isEmpty()
        && receiptLine.FieldByName(QStringLiteral("taxamount")).AsFloat() != 0;
}

void TPORecZoom::ShowFigures()
{
    const TDataSet& line = data_.PODetail;
    const auto value = [&line](const char* name) { return line.FieldByName(QLatin1String(name)).AsFloat(); };
    OrderedQuantity->setText(quantity(value("revqtyordered")));
    OrderedValue->setText(MoneyText(value("revextendedvalue")));
    ReceivedQuantity->setText(quantity(value("qtyrecd")));
    ReceivedValue->setText(MoneyText(value("valuereceived")));
    Description->setText(line.FieldByName(QStringLiteral("shortdescription")).AsString().trimmed());
    const QString unit = line.FieldByName(QStringLiteral("uomthistran")).AsString().trimmed();
    // The unit was read from the line before the list is cleared. The combo is editable, so a unit
    // that ItemUnits does not offer is still shown as text.
    Unit->clear();
    Unit->addItems(data_.ItemUnits());
    Unit->setCurrentText(unit);
    // findData gives -1 for a code that is not in the list; max turns that into 0, the blank row.
    Condition->setCurrentIndex(
        std::max(0, Condition->findData(line.FieldByName(QStringLiteral("reccondthistran")).AsInteger())));
    const bool taxes = TaxShown();
    // Found by the object name set in CreateReceiptInfo, so the two names have to match.
    ReceiptInfo->findChild<QWidget*>(QStringLiteral("Taxes"))->setVisible(taxes);
    if (taxes) {
        ActualTax->setText(MoneyText(data_.RecTrans.FieldByName(QStringLiteral("taxamountAC")).AsFloat()));
        TaxLiability->setText(MoneyText(data_.RecTrans.FieldByName(QStringLiteral("taxamountLB")).AsFloat()));
    }
}

void TPORecZoom::DistributeTaxesClick()
{
    // The distribution works on a receipt line, so one has to be found first. Afterwards the
    // figures are read again, because the split may have changed the taxes shown.
    if (!data_.LocateReceiptLine()) {
        dialogs().showMessage(
            QStringLiteral("You must receive against this line before you can adjust the taxes"));
        return;
    }
    DistributeLineTax();
    ShowFigures();
}
