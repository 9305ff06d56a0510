/*
 * Lets the user make last changes to the invoice header before posting and then runs the posting
 * through a callback. The date and discount boxes are bound to the header's data source, while the
 * terms go through TermsChange into APInvData, which works out the dependent values again. Both
 * posting and printing first push the boxes' text into the header, so neither works from older
 * values. The totals are read once, when the dialog is built.
 */
#include "invoices/forms/UAPInvoicePost.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/MoneyFormat.h"
#include "data/TableScope.h"
#include "data/host/HostVendors.h"
#include "data/host/UKQAPDM.h"
#include "invoices/APInvData.h"
#include "invoices/forms/UAPInvPJL.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/Table.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"

namespace {

using fieldaccess::fieldOf;
using fieldaccess::number;

constexpr int kPostInvoiceHelp = 1400;

// The terms codes of ARTERMS, for the "Terms" drop-down.
QStringList invoiceTermsCodes(TtbDatabase& database)
{
    // A table object of its own, so walking through the codes moves no cursor that other code
    // relies on.
    TtbTable terms(&database);
    terms.SetTableName(QStringLiteral("arterms"));
    terms.Open();
    QStringList codes;
    for (terms.First(); !terms.Eof(); terms.Next())
        codes << fieldOf(terms, "termscode").AsString().trimmed();
    return codes;
}

}

TAPInvoicePost::TAPInvoicePost(APInvData& data, QWidget* parent)
    : QDialog(parent)
    , data_(data)
{
    setObjectName(QStringLiteral("APInvoicePost"));
    setWindowTitle(QStringLiteral("Post Invoice"));
    // Set here because it needs this dialog and its data; a caller may replace it once the dialog
    // is built.
    OpenJournal = [this] {
        TAPInvPJL journal(data_, this);
        journal.exec();
    };
    auto* layout = new QVBoxLayout(this);
    auto* totals = new QFormLayout;
    const auto total = [&](const QString& caption) {
        auto* label = new QLabel(this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        totals->addRow(caption, label);
        return label;
    };
    ReceiptTotal = total(QStringLiteral("Receipt Total"));
    TaxTotal = total(QStringLiteral("Tax Total"));
    Retainage = total(QStringLiteral("Retainage"));
    GrandTotal = total(QStringLiteral("Total"));
    layout->addLayout(totals);

    auto* form = new QFormLayout;
    const auto date = [&](const char* field, const QString& caption) {
        auto* box = new TDBDateEdit(this);
        box->SetDataSource(&data_.dsAPINHead);
        box->SetDataField(QLatin1String(field));
        form->addRow(caption, box);
        return box;
    };
    ReceiptDate = date("datereceived", QStringLiteral("Receipt Date"));
    InvoiceDate = date("invdate", QStringLiteral("Invoice Date"));
    AcctDate = date("accountingdate", QStringLiteral("Accting Date"));
    PaymentDate = date("paymentdate", QStringLiteral("Payment Date"));
    DiscountDate = date("discountdate", QStringLiteral("Discount Date"));
    Discount = new TDBEdit(this);
    Discount->SetDataSource(&data_.dsAPINHead);
    Discount->SetDataField(QStringLiteral("discount"));
    Discount->SetPicture(QStringLiteral("#[*#][.][#][#]"));
    form->addRow(QStringLiteral("Discount $"), Discount);
    Terms = new QComboBox(this);
    Terms->setEditable(true);
    Terms->addItems(invoiceTermsCodes(*data_.APINHead.Database()));
    // The list and the starting text are set before currentTextChanged is connected below. Filling
    // an empty combo box selects its first entry, so an earlier connection would overwrite the
    // invoice's terms code with the first code of the list.
    Terms->setCurrentText(data_.TermsCode);
    form->addRow(QStringLiteral("Terms"), Terms);
    layout->addLayout(form);

    Progress = new QProgressBar(this);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    layout->addWidget(Progress);

    auto* buttons = new QDialogButtonBox(this);
    OKBtn = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    PrintBtn = buttons->addButton(QStringLiteral("Print"), QDialogButtonBox::ActionRole);
    HelpBtn = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    connect(OKBtn, &QPushButton::clicked, this, [this] { guarded([this] { PostRecpClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PrintBtn, &QPushButton::clicked, this, [this] { guarded([this] { PrintClick(); }); });
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(kPostInvoiceHelp); });
    // The box is editable, so this fires on every keystroke: typing "30" into an empty box applies
    // "3" and then "30".
    connect(Terms, &QComboBox::currentTextChanged, this,
        [this](const QString& terms) { guarded([this, terms] { TermsChange(terms); }); });
    connect(Discount, &QLineEdit::editingFinished, this, [this] { guarded([this] { DiscountExit(); }); });
    ShowTotals();
}

void TAPInvoicePost::ShowTotals()
{
    const TtbTable& header = data_.APINHead;
    const double value = number(header, "recvalue");
    const double tax = number(header, "tax");
    ReceiptTotal->setText(MoneyText(value));
    TaxTotal->setText(MoneyText(tax));
    Retainage->setText(MoneyText(number(header, "retention")));
    // Retainage has its own row and is not taken off here: a value of 1000, tax of 130 and
    // retainage of 100 show a total of 1130.
    GrandTotal->setText(MoneyText(value + tax));
}

// Pressing a button by keyboard can leave the focus in a box, so its text is written to the header
// explicitly. Terms is absent because TermsChange has already passed it on.
void TAPInvoicePost::StoreTypedValues()
{
    Discount->UpdateRecord();
    for (TDBDateEdit* box : { ReceiptDate, InvoiceDate, AcctDate, PaymentDate, DiscountDate })
        box->UpdateRecord();
}

void TAPInvoicePost::PostRecpClick()
{
    // Outside the try on purpose: if a typed value is refused, the exception leaves before done is
    // reached and the dialog stays open for correction.
    StoreTypedValues();
    try {
        PostInvoice();
    } catch (...) {
        // The dialog closes before the error travels on to the click handler's guarded, and the
        // result is Accepted here too, so a caller cannot tell a failed posting from the result
        // code.
        done(QDialog::Accepted);
        throw;
    }
    done(QDialog::Accepted);
}

void TAPInvoicePost::PrintClick()
{
    // The order matters: box text goes into the header, the header is stored, and only then does
    // the journal open. If either of the first two steps throws, no journal is shown.
    StoreTypedValues();
    data_.PostHeaderEdits();
    OpenJournal();
}

void TAPInvoicePost::TermsChange(const QString& terms)
{
    const QString code = terms.trimmed();
    if (!code.isEmpty()) {
        data_.TermsCode = code;
    } else if (HostVendorExists(data_.Vendor())) {
        // The supplier record is read only after the vendor has been found. A payment day of 30
        // gives the code "30"; for an unknown vendor the previous code stays and is applied again.
        // The box itself is left empty.
        data_.TermsCode = QString::number(fieldOf(KQAPDM->KQSUPPLIERS, "VPMTDAY").AsInteger());
    }
    data_.ApplyTerms(data_.TermsCode);
    update();
}

void TAPInvoicePost::DiscountExit()
{
    bool isNumber = false;
    // The user's locale is tried first, then plain notation with a decimal point, so under a
    // German locale both "12,50" and "12.50" pass. Empty text fails both and becomes zero. Only
    // the box's text is changed here.
    QLocale().toDouble(Discount->text(), &isNumber);
    if (!isNumber)
        Discount->text().toDouble(&isNumber);
    if (!isNumber)
        Discount->setText(MoneyText(0));
}
