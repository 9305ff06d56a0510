#pragma once
// "Vendor Insurance Details": the host vendor's four insurance blocks
// (company, policy number, effective and expiration dates, limit, proof
// required), read-only, on two pages. Each block's caption is its insurance
// type's custom description + " Insurance", read when the dialog opens.

#include <array>
#include <functional>

#include <QDialog>

class QGroupBox;

class TPOEntrySupplierIns final : public QDialog {
    Q_OBJECT
public:
    // vendor: the host vendor code (key form); captions: the four block captions.
    TPOEntrySupplierIns(
        const QString& vendor, const std::array<QString, 4>& captions, QWidget* parent = nullptr);

    std::array<QGroupBox*, 4> Blocks {};
};

// Shows the insurance of vendor modally (the order's vendor details, the
// return authorities' vendor dialog), with the captions as SYSDESC holds
// them now. run shows the dialog (tests replace it); default: exec.
int ShowSupplierInsurance(
    QWidget* parent, const QString& vendor, const std::function<int(QDialog&)>& run = {});
