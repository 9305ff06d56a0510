#pragma once
// TBuyout ("Import XML Orders"): an XML order file is checked order by order,
// the good orders written as pending orders (committed at once with
// "Automatically commit") and taken out of the file, which keeps the rejected
// and failed ones for correction; "&Rejects" opens the file itself. While
// the dialog is open it holds the order-import posting flag, as the CSV
// order import does: two workstations never import orders at once.

#include <QDialog>
#include <QStringList>

#include "inquiries/forms/OrderImportControls.h"

class TQZDM;

class TBuyout final : public QDialog, public OrderImportControls {
    Q_OBJECT
public:
    // Claims the posting flag unless claimFlag is false (the import-only
    // mode, whose main window holds it); throws Exception with the flag's
    // refusal when another workstation holds it.
    explicit TBuyout(TQZDM& module, QWidget* parent = nullptr, bool claimFlag = true);

    void BrowseClick();
    // "&Import": checks, asks, writes, commits and shortens the file.
    void importClick();
    // "&Rejects": the import file in the text editor.
    void rejectClick();

    // Every order written since the dialog opened.
    const QStringList& WrittenOrders() const { return written_; }

private:
    TQZDM& module_;
    const HeldOrderImportFlag flag_;
    QStringList written_;
};
