#pragma once
// TAPInvZoom ("Invoice Detail"): the receipt line the invoice window is
// confirming. "Receipt Info" (in front) shows what was ordered and received
// and takes the confirmed quantity, rate, value, approval, retainage code,
// tax and retainage override straight into the window's current receipt
// line (RecTrans, which the window has put into edit), so the line's field
// rules run as the boxes are left; the order entry's information pages of
// the line's job, item and equipment follow.
//
// OK marks the line confirmed and hands it to ApplyConfirmation, which
// stores it: a refusal there is shown and the dialog stays open. Cancel
// takes the confirmation back off the line, unless another invoice holds it.

#include <functional>

#include "orders/forms/UPODetailZoom.h"

class APInvData;
class QLabel;
class QPushButton;
class TDBEdit;
class TDBLookupCombo;

class TAPInvZoom final : public TPODetailZoom {
    Q_OBJECT
public:
    // Assumes the invoice window's current receipt line, in edit with the
    // figures to start from. Pages without a subject are hidden.
    explicit TAPInvZoom(APInvData& data, QWidget* parent = nullptr);
    ~TAPInvZoom() override;

    // Stores the line marked confirmed (the confirmation rules run there),
    // ends the window's suspension of line events and recomputes the
    // invoice's totals. Throws a refusal's message; the line then stays in
    // edit. Default: exactly that, with no rules of its own.
    std::function<void()> ApplyConfirmation;
    // "...": the tax distribution of the line's invoice line, noted in the
    // window as done from the detail. Default: nothing.
    std::function<void()> DistributeLineTax;

    // "Accept Changes": a retention override of 0 takes the line's
    // retainage amount; the line is marked confirmed on this invoice and
    // stored through ApplyConfirmation; closes with OK once that succeeds.
    void OKClick() override;
    // "Cancel Changes": a line confirmed on another invoice is left alone;
    // any other gets confirmed quantity and value 0, the received rate, and
    // loses its confirmation, staying in edit for the window. Closes.
    void CancelClick();
    // "...": the distribution, then the two tax figures read again.
    void DistributeTaxesClick();
    // The box of a confirmed figure (confirmedqty, confirmedrate,
    // confirmedvalue) drops what was typed and shows the line's figure.
    void ShowFigureAgain(const QString& field);
    // The tax figures of the line's invoice line are shown: the host's
    // tax interface is on, payables tax use is 3, and the line has an
    // invoice line whose tax is not 0.
    bool TaxSplitShown();

    // Escape and the window's close button cancel as Cancel does.
    void reject() override;

    QWidget* ReceiptInfo = nullptr;
    QLabel* OrderedQuantity = nullptr;
    QLabel* OrderedValue = nullptr;
    QLabel* ReceivedQuantity = nullptr;
    QLabel* ReceivedValue = nullptr;
    TDBEdit* ConfirmedQty = nullptr;
    TDBEdit* ConfirmedRate = nullptr;
    TDBEdit* ConfirmedValue = nullptr;
    QLabel* Description = nullptr;
    TDBLookupCombo* ApprovalID = nullptr;
    TDBLookupCombo* RetainageCode = nullptr;
    TDBEdit* TaxTotal = nullptr;
    TDBEdit* Retention = nullptr;
    QLabel* ActualTaxes = nullptr;
    QLabel* TaxLiability = nullptr;
    QPushButton* DistributeBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

private:
    QWidget* CreateReceiptInfo();
    TDBLookupCombo* Lookup(const char* field, TDataSource& list, const char* code, const char* description);
    void ShowTaxSplit();
    // Writes what the boxes hold into the line.
    void UpdateRecord();
    // The invoice line of the current receipt line, re-read; false when none.
    bool FindInvoiceLine();

    APInvData& data_;
    TtbTable invoiceLine_;
    TDataSource dsApprovals_, dsRetentions_;
    QWidget* taxSplit_ = nullptr;
};
