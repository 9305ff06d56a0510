#pragma once
// "Send Invoices To Accounts Payable" (po6): the send frame with "Send Item
// Code to AP as Billing Standard Item" (kept in CONTROL usebilling, shown
// only when the host's billing is installed); "P&ost" runs the invoice send
// (InvoiceSend), saves APInv.txt after the commit, starts the host's import
// and lists the invoices held back for orders the host has not committed.

#include "hostexchange/forms/USendFrame.h"

class QCheckBox;

class TPostAPIF final : public TSendFrame {
    Q_OBJECT
public:
    TPostAPIF(TGFDM& users, QWidget* parent = nullptr);

    QCheckBox* SendItems = nullptr; // "Send Item Code to AP as Billing Standard Item"

    void PostClick() override;

protected:
    QString PickerStartFolder() const override;
    void BeforePreview() override;
    void BeforePrinterSetup() override;

private:
    void SendItemsClick();
};

// The window for the main menu: claims the invoices' posting flag first.
QWidget* CreatePostAPIF(QWidget* owner);
