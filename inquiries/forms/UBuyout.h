#pragma once
// TBuyout ("Import XML Orders"): an XML order file is checked order by order,
// the good orders written as pending orders (committed at once with
// "Automatically commit") and taken out of the file, which keeps the rejected
// and failed ones for correction; "&Rejects" opens the file itself.

#include <QDialog>
#include <QStringList>

#include "inquiries/forms/OrderImportControls.h"

class TQZDM;

class TBuyout final : public QDialog, public OrderImportControls {
    Q_OBJECT
public:
    explicit TBuyout(TQZDM& module, QWidget* parent = nullptr);

    void BrowseClick();
    // "&Import": checks, asks, writes, commits and shortens the file.
    void importClick();
    // "&Rejects": the import file in the text editor.
    void rejectClick();

    // Every order written since the dialog opened.
    const QStringList& WrittenOrders() const { return written_; }

private:
    TQZDM& module_;
    QStringList written_;
};
