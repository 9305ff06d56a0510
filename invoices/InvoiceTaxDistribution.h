#pragma once
// The tax split of an invoice line by tax type (INVTAX rows), on the receipt
// side's split (TaxDistribution, TaxSplit): the bindings of the two invoice
// dialogs (a confirmed receipt line's, TInvDistributeTax; a line typed on the
// invoice, TInvScreenDistributeTax), what their "&Finish" writes, the
// rows' add-on tax, the line's totals and the per-user prompts. No widgets.

#include <memory>
#include <utility>

class QString;
class TaxDistribution;
class TtbTable;

// TInvDistributeTax's prompt (\SOFTWARE\Quorvel\PO\INVDISTax): 0 "Show On
// Confirm All", 1 "Show On Confirm", 2 "Never Show". TInvScreenDistributeTax's
// (\SOFTWARE\Quorvel\PO\INVscreenDISTax): 0 "Show", 1 "Never Show". Missing
// or unreadable: 0.
enum class InvoiceTaxPromptKind { Confirmed, Screen };
int SavedInvoiceTaxPrompt(InvoiceTaxPromptKind kind);
void SaveInvoiceTaxPrompt(InvoiceTaxPromptKind kind, int prompt);

// The split of an add-on tax amount x over a row: liability = x × the row's
// liability ÷ (actual + liability), actual = x − that, in cents; a row whose
// parts add up to 0 gives its own actual and liability. Returns (actual,
// liability).
std::pair<double, double> SplitAddonTax(double x, double rowActual, double rowLiability);

// The split of a confirmed receipt line's tax over the rows of its invoice
// line: header APINHEAD (posted, supplier), receiptLine the RECTRANS line
// (confirmedtaxamount, confirmedvalue, taxgroup), invoiceLine its APINTRANS
// line, rows the invoice line's INVTAX rows.
std::unique_ptr<TaxDistribution> ConfirmedLineTaxSplit(
    TtbTable& header, TtbTable& receiptLine, TtbTable& invoiceLine, TtbTable& rows);
// The split of a line typed on the invoice: its tax and value, only the
// types without a row.
std::unique_ptr<TaxDistribution> ScreenLineTaxSplit(TtbTable& header, TtbTable& invoiceLine, TtbTable& rows);

// TInvDistributeTax's "&Finish" on an invoice not posted: each row's add-on
// tax from its type's rate (ProrateAC/ProrateLB of the receipt line's add-on
// share, invproAC/invProLB of the invoice line's), stored; then the four totals.
void FinishConfirmedLineTaxes(TtbTable& receiptLine, TtbTable& invoiceLine, TtbTable& rows);
// TInvScreenDistributeTax's: the rows stored again as they are, then the totals.
void FinishScreenLineTaxes(TtbTable& invoiceLine, TtbTable& rows);

// TAPInv.SumLineTaxes: taxAC = Σ(ActualTax + ProrateAC), taxLB =
// Σ(LiabilityTa + ProrateLB), rexTaxAC = Σ ActualTax, recTaxLB = Σ
// LiabilityTa over rows (the line's); the line is put into edit when it is
// not. Returns the number of rows.
int SumInvoiceLineTaxes(TtbTable& invoiceLine, TtbTable& rows);
