/*
 * Both dialogs are assembled in their constructors' initializer lists: the INVTAX rows are
 * narrowed to one invoice line, a tax split is worked out over them, and the base dialog receives
 * that split with a spec of title, prompt choices, saved prompt and finishing callback. The
 * callback stores taxes only while the invoice is not posted, but saves the prompt choice either
 * way. The base's arguments are evaluated in no fixed order, so building a spec must not depend on
 * the range being set.
 */
#include "invoices/forms/UInvDistributeTax.h"

#include "invoices/APInvData.h"
#include "invoices/InvoiceConfirmation.h"
#include "invoices/InvoiceTaxDistribution.h"
#include "platform/db/Database.h"
#include "platform/db/FieldAccess.h"

namespace {

const QString invoiceTaxGridKey = QStringLiteral("software\\po\\invtaxdis\\taxgrd");

// The rows of one invoice line, any pending edit of the window's rows stored first.
TtbTable& invoiceLineRows(APInvData& data, TtbTable& invoiceLine)
{
    // INVTAX is shared with the window, so the range set here acts on the same table that the base
    // dialog is handed.
    TtbTable& rows = data.INVTAX;
    if (!rows.Active())
        rows.Open();
    if (fieldaccess::editing(rows))
        rows.Post();
    const qint64 lineNumber = invoiceLine.FieldByName(QStringLiteral("invoicelineno")).AsLargeInt();
    // Equal bounds leave just the rows of this line number.
    rows.SetRange({ lineNumber }, { lineNumber });
    return rows;
}

TaxDialogSpec confirmedSpec(APInvData& data)
{
    TtbTable& invoiceLine = data.Confirmation().InvoiceLine();
    return { invoiceLine.FieldByName(QStringLiteral("description")).AsString(),
        { QStringLiteral("Show On Confirm All"), QStringLiteral("Show On Confirm"),
            QStringLiteral("Never Show") },
        SavedInvoiceTaxPrompt(InvoiceTaxPromptKind::Confirmed), invoiceTaxGridKey,
        [&data, &invoiceLine](int prompt) {
            if (!fieldaccess::fieldOf(data.APINHead, "posted").AsBoolean()) {
                // The tax rows, the receipt line and the invoice line go in together, and Commit
                // is reached only after the invoice line's Post has succeeded.
                TransactionGuard transaction(*data.INVTAX.Database());
                FinishConfirmedLineTaxes(data.RecTrans, invoiceLine, data.INVTAX);
                invoiceLine.Post();
                transaction.Commit();
            }
            SaveInvoiceTaxPrompt(InvoiceTaxPromptKind::Confirmed, prompt);
        } };
}

TaxDialogSpec screenSpec(APInvData& data)
{
    TtbTable& invoiceLine = data.APINTrans;
    return { invoiceLine.FieldByName(QStringLiteral("description")).AsString(),
        { QStringLiteral("Show"), QStringLiteral("Never Show") },
        SavedInvoiceTaxPrompt(InvoiceTaxPromptKind::Screen), invoiceTaxGridKey,
        [&data, &invoiceLine](int prompt) {
            // Unlike the confirmed case, this callback neither posts the invoice line nor opens a
            // transaction of its own.
            if (!fieldaccess::fieldOf(data.APINHead, "posted").AsBoolean())
                FinishScreenLineTaxes(invoiceLine, data.INVTAX);
            SaveInvoiceTaxPrompt(InvoiceTaxPromptKind::Screen, prompt);
        } };
}

}

TInvDistributeTax::TInvDistributeTax(APInvData& data, QWidget* parent)
    : TdistributeTax(ConfirmedLineTaxSplit(data.APINHead, data.RecTrans, data.Confirmation().InvoiceLine(),
                         invoiceLineRows(data, data.Confirmation().InvoiceLine())),
        confirmedSpec(data), data.INVTAX, data.dsINVTAX, parent)
{
    setProperty("helpContext", 11110);
}

TInvScreenDistributeTax::TInvScreenDistributeTax(APInvData& data, QWidget* parent)
    : TdistributeTax(ScreenLineTaxSplit(data.APINHead, data.APINTrans, invoiceLineRows(data, data.APINTrans)),
        screenSpec(data), data.INVTAX, data.dsINVTAX, parent)
{
    setProperty("helpContext", 11116);
}
