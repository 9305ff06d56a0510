#pragma once
// The vendor entry window of the Accounts Payable stand-in: the details of a
// new vendor code.

#include <QDialog>

#include <optional>

#include "host/tasks/VendorEntryTask.h"

class QComboBox;
class QLineEdit;

class VendorEntryDialog final : public QDialog {
    Q_OBJECT
public:
    explicit VendorEntryDialog(const QString& vendor, QWidget* parent = nullptr);

    HostVendorDetails details() const;

private:
    QLineEdit* addLine(const QString& label, int maxLength);

    QLineEdit* name_ = nullptr;
    QLineEdit* address1_ = nullptr;
    QLineEdit* address2_ = nullptr;
    QLineEdit* city_ = nullptr;
    QLineEdit* state_ = nullptr;
    QLineEdit* zip_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QComboBox* type_ = nullptr;
};

// Asks for a new vendor's details in a VendorEntryDialog.
class WindowTaskUi final : public HostTaskUi {
public:
    std::optional<HostVendorDetails> enterNewVendor(const QString& vendor) override;
};
