#pragma once
// "Vendor Details - Alternate Addresses": the delivery addresses of a host
// vendor (APVSHIPTO) that order entry offers. The vendor is chosen in the
// upper panel (F4: the vendor picker); the lower panel shows one of its
// addresses at a time. A new address gets a generated code and, on request,
// the host vendor's address.

#include <functional>

#include <QDialog>
#include <QWidget>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class QAction;
class QLabel;
class QLineEdit;
class TDBEdit;

class TAPVShiptoMaint final : public QWidget {
    Q_OBJECT
public:
    explicit TAPVShiptoMaint(TtbDatabase& database, QWidget* parent = nullptr);

    // Leaving the vendor box: the vendor typed becomes the current one.
    void VendorExit();
    // F4 in the vendor box.
    void VendorPickerClick();
    // "Add new record": asks whether to take the host vendor's address.
    void AddClick();
    // "Save Record": stores the pending row.
    void SaveClick();
    void DeleteClick();
    // Closing with a new address pending asks whether to save it (Yes, a
    // refusal keeping the window), drop it (No) or stay (Cancel: false). A
    // pending change of a stored address is stored without a question.
    bool KeepNewAddressOnClose();

    QString CurrentVendor;
    TtbTable ShipTo;
    TDataSource DSShipTo { &ShipTo };
    QLineEdit* VendorBox = nullptr;
    QLabel* VendorAddress = nullptr;
    QAction* AddAction = nullptr;
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowVendor();
};
