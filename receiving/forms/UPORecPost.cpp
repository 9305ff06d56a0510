/*
 * Asks for the document type and invoice details of a receipt and then posts it. The edits are
 * bound to the receipt header in the shared PORecData, so the dialog holds no copy of what is
 * typed, while the totals are labels filled once on opening. ChooseType keeps the radio buttons,
 * the tab order and the header's type in step, and stores a changed type at once. OKClick brings
 * the edits into the header, stores it, checks an invoice's signs and only then runs the
 * ReceiptPosting it was given, which reports back to the progress bar. Both the data and the
 * posting are held by reference and must outlive the dialog's use of them.
 */
#include "receiving/forms/UPORecPost.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/MoneyFormat.h"
#include "data/ReceiptKinds.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/FolderSettings.h"
#include "data/host/KQGlobals.h"
#include "orders/OrderRecords.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBEdit.h"
#include "receiving/PORecData.h"
#include "receiving/ReceiptPosting.h"

namespace {

constexpr int postReceiptHelpContext = 1299;

double postDialogNumber(const TDataSet& table, const char* name)
{
    return table.FieldByName(QLatin1String(name)).AsFloat();
}

// The company's captions of the two document types.
std::pair<QString, QString> documentTypeCaptions(PORecData& data)
{
    QString physical, subcontract;
    {
        const TableScope captions(QZDM->sysdesc);
        QZDM->sysdesc.First();
        physical = QZDM->sysdesc.FieldByName(QStringLiteral("physicaln")).AsString().trimmed();
        subcontract = QZDM->sysdesc.FieldByName(QStringLiteral("recpost2")).AsString().trimmed();
    }
    // Without a company caption for the physical document the fixed pair is used, and the
    // receipt's lines need not be read.
    if (physical.isEmpty())
        return { QStringLiteral("Invoice"), QStringLiteral("Delivery Docket") };
    bool holdsSubcontract = false;
    // A separate table over recdetail is walked, so the current row of the receipt's own RecDetail
    // does not move.
    TtbTable documents(&QZDM->KQDATA);
    documents.SetTableName(QStringLiteral("recdetail"));
    documents.SetIndexFieldNames(QStringLiteral("recnumber"));
    documents.Open();
    const QString number = data.ReceiptNumber();
    documents.SetRange({ number }, { number });
    for (documents.First(); !documents.Eof(); documents.Next())
        holdsSubcontract = holdsSubcontract
            || documents.FieldByName(QStringLiteral("potype")).AsInteger() == orders::OrderType::Subcontract;
    // One subcontract line among many is enough to change the second caption, but a blank
    // subcontract caption falls back to the physical one. With physicaln Slip and recpost2 Claim,
    // a receipt with a subcontract line gives Claim, any other gives Slip.
    return { QStringLiteral("Invoice"), holdsSubcontract && !subcontract.isEmpty() ? subcontract : physical };
}

// Values are hidden only when the user's record is found and says so; with no user data module, no
// user ID or no such record they are shown.
bool userHidesValues()
{
    if (GFDM == nullptr || UserID.isEmpty())
        return false;
    const TableScope users(GFDM->Users);
    return GFDM->Users.Locate(QStringLiteral("userid"), UserID, loCaseInsensitive)
        && GFDM->Users.FieldByName(QStringLiteral("hidevalues")).AsBoolean();
}

}

TPORecPost::TPORecPost(PORecData& data, ReceiptPosting& posting, QWidget* parent)
    : QDialog(parent)
    , data_(data)
    , posting_(posting)
{
    setObjectName(QStringLiteral("PORecPost"));
    setWindowTitle(QStringLiteral("Post Receipt"));
    auto* layout = new QVBoxLayout(this);
    const auto [invoiceCaption, docketCaption] = documentTypeCaptions(data_);
    auto* typeBox = new QGroupBox(QStringLiteral("Document Type"), this);
    auto* typeLayout = new QVBoxLayout(typeBox);
    InvoiceChoice = new QRadioButton(invoiceCaption, typeBox);
    DocketChoice = new QRadioButton(docketCaption, typeBox);
    typeLayout->addWidget(InvoiceChoice);
    typeLayout->addWidget(DocketChoice);
    typeBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(typeBox, &QWidget::customContextMenuRequested, this, [this, typeBox](const QPoint& at) {
        QMenu menu;
        menu.addAction(
            QStringLiteral("Set Default"), this, [this] { guarded([this] { SetDefaultClick(); }); });
        menu.exec(typeBox->mapToGlobal(at));
    });
    layout->addWidget(typeBox);

    auto* form = new QFormLayout;
    // Builds an edit bound to a header field, so typing changes RecHeader itself; the date helper
    // below does the same with a date box.
    const auto edit = [&](const char* field, const QString& caption) {
        auto* box = new TDBEdit(this);
        box->SetDataSource(&data_.dsRecHeader);
        box->SetDataField(QLatin1String(field));
        form->addRow(caption, box);
        return box;
    };
    const auto date = [&](const char* field, const QString& caption) {
        auto* box = new TDBDateEdit(this);
        box->SetDataSource(&data_.dsRecHeader);
        box->SetDataField(QLatin1String(field));
        form->addRow(caption, box);
        return box;
    };
    Reference = edit("reference", QStringLiteral("Del Docket/Invoice"));
    InvoiceDate = date("invoicedate", QStringLiteral("Invoice Date"));
    AcctDate = date("acctdate", QStringLiteral("Accounting Date"));
    InvoiceDesc = edit("invoicedesc", QStringLiteral("Invoice Description"));
    PayDate = date("paydate", QStringLiteral("Payment Date"));
    DiscDate = date("discdate", QStringLiteral("Discount Date"));
    Discount = edit("discount", QStringLiteral("Discount"));
    layout->addLayout(form);

    const TtbTable& header = data_.RecHeader;
    const double value = postDialogNumber(header, "recvalue");
    const double tax = postDialogNumber(header, "taxamount");
    const double retainage = postDialogNumber(header, "retentionamt");
    const double discount = postDialogNumber(header, "discount");
    auto* totals = new QFormLayout;
    const auto total = [&](const QString& caption, double amount) {
        auto* label = new QLabel(MoneyText(amount), this);
        totals->addRow(caption, label);
        return label;
    };
    ReceiptTotal = total(QStringLiteral("Receipt Total"), value);
    TaxTotal = total(QStringLiteral("Tax Total"), tax);
    Retainage = total(QStringLiteral("Retainage"), retainage);
    DiscountTotal = total(QStringLiteral("Discount"), discount);
    // Tax adds to the value, while retainage and discount reduce it: 1000 with tax 100, retainage
    // 50 and discount 20 gives 1030.
    GrandTotal = total(QStringLiteral("Grand Total"), value + tax - retainage - discount);
    layout->addLayout(totals);
    Progress = new QProgressBar(this);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    layout->addWidget(Progress);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    OKBtn = buttons->button(QDialogButtonBox::Ok);
    OKBtn->setText(QStringLiteral("&OK"));
    // The action role neither accepts nor rejects, so printing leaves the dialog open.
    PrintBtn = buttons->addButton(QStringLiteral("P&rint"), QDialogButtonBox::ActionRole);
    HelpBtn = buttons->button(QDialogButtonBox::Help);
    HelpBtn->setText(QStringLiteral("&Help"));
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(postReceiptHelpContext); });
    // OK has its own click handler and the box's accepted signal is not connected, so the dialog
    // closes only when OKClick reaches accept.
    connect(OKBtn, &QPushButton::clicked, this, [this] { guarded([this] { OKClick(); }); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { guarded([this] { PrintReceipt(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // A user who may not see values sees no totals and keeps the default type.
    const bool hidden = userHidesValues();
    // Only the totals are hidden here, each label together with its caption; the edits above stay
    // visible.
    for (int row = 0; row < totals->rowCount(); ++row)
        totals->setRowVisible(row, !hidden);
    // Disabling the group disables both radio buttons, so the type can be changed by hand only by
    // a user who sees values and may enter payables invoices.
    typeBox->setEnabled(!hidden && MayEnterAPInvoices);
    connect(InvoiceChoice, &QRadioButton::toggled, this, [this](bool invoice) {
        guarded([this, invoice] {
            ChooseType(invoice ? ReceiptType::InvoiceReceipt : ReceiptType::DeliveryDocket);
        });
    });
    // This runs after the toggled connection and can re-enter itself. For an invoice, checking the
    // button calls ChooseType again, the inner call stores the type, and the outer one finds it
    // already set and returns.
    ChooseType(DefaultPostDocumentType());
    posting_.Progress = [this](int percent) { Progress->setValue(percent); };
}

// Every type other than InvoiceReceipt is shown as a docket. The invoice fields then take focus by
// mouse click only, so they can still be filled in. Re-entry through the toggled signal ends by
// itself, as setChecked emits nothing when the state does not change.
void TPORecPost::ChooseType(int type)
{
    const bool invoice = type == ReceiptType::InvoiceReceipt;
    InvoiceChoice->setChecked(invoice);
    DocketChoice->setChecked(!invoice);
    // The invoice fields are in the tab order only for an invoice.
    for (QWidget* box :
        std::initializer_list<QWidget*> { InvoiceDate, AcctDate, InvoiceDesc, PayDate, DiscDate, Discount })
        box->setFocusPolicy(invoice ? Qt::StrongFocus : Qt::ClickFocus);
    TtbTable& header = data_.RecHeader;
    // An unchanged type leaves the header alone, so edits still pending in it are neither stored
    // nor disturbed.
    if (header.FieldByName(QStringLiteral("type")).AsInteger() == type)
        return;
    // A header already being edited or inserted goes on as it is, and the Post below stores its
    // pending changes along with the type.
    if (header.State() == TDataSetState::dsBrowse)
        header.Edit();
    header.FieldByName(QStringLiteral("type")).SetAsInteger(type);
    // The type is stored right away, not on OK, so rejecting the dialog does not by itself take it
    // back.
    header.Post();
}

// Takes the type from the button and saves it as the default; the receipt's header is not touched.
void TPORecPost::SetDefaultClick()
{
    SavePostDocumentType(
        InvoiceChoice->isChecked() ? ReceiptType::InvoiceReceipt : ReceiptType::DeliveryDocket);
}

void TPORecPost::OKClick()
{
    // Return can press OK while the focus is still in an edit, so the text in the boxes is passed
    // to the header before it is stored.
    for (TDBEdit* box : { Reference, InvoiceDesc, Discount })
        box->UpdateRecord();
    for (TDBDateEdit* box : { InvoiceDate, AcctDate, PayDate, DiscDate })
        box->UpdateRecord();
    TtbTable& header = data_.RecHeader;
    if (header.State() != TDataSetState::dsBrowse)
        header.Post();
    // Runs after the Post above, so it sees the discount just typed. It returns nothing, so it can
    // stop the posting only by throwing; dockets skip it.
    if (InvoiceChoice->isChecked())
        CheckInvoiceSigns(postDialogNumber(header, "recvalue"), postDialogNumber(header, "discount"),
            postDialogNumber(header, "taxamount"));
    // If posting throws, accept is not reached and the dialog does not report success.
    posting_.PostReceipt();
    accept();
}
