#pragma once
// The invoice window's two tax dialogs, the receipt window's "DistributeTaxes"
// over an invoice line's INVTAX rows: TInvDistributeTax for a receipt line
// confirmed on the invoice (the confirmed value and tax; its invoice line
// found by the confirmation), TInvScreenDistributeTax for a line typed on the
// invoice (the line's value and tax; only types without a row are added).

#include "receiving/forms/UDistributeTax.h"

class APInvData;

class TInvDistributeTax final : public TdistributeTax {
    Q_OBJECT
public:
    // The current receipt line's invoice line must have been found
    // (InvoiceConfirmation::FindInvoiceLine). Throws what the split throws.
    TInvDistributeTax(APInvData& data, QWidget* parent = nullptr);
};

class TInvScreenDistributeTax final : public TdistributeTax {
    Q_OBJECT
public:
    // For the window's current invoice line.
    TInvScreenDistributeTax(APInvData& data, QWidget* parent = nullptr);
};
