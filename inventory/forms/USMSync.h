#pragma once
// TSMSync ("Service Management Synchronization"): the choices of a run of
// the service-management synchronisation (inventory/SMSync), remembered per
// user under the program's key, section SMSync.

#include <memory>

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TKQSMDM;
class TQZDM;

namespace inventory {
class TSMSyncDm;
}

class TSMSync final : public QDialog {
    Q_OBJECT
public:
    TSMSync(TQZDM& module, TKQSMDM& serviceParts, QWidget* parent = nullptr);
    ~TSMSync() override;

    QDateEdit* TransDate = nullptr;
    QDateEdit* AcctingDate = nullptr;
    QButtonGroup* SellPrice = nullptr;
    QLineEdit* MarkUpEdit = nullptr;
    QComboBox* PriceListLst = nullptr;
    QPushButton* StartBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QProgressBar* PB1 = nullptr;

    void StartBtnClick();
    void SellPriceClick();
    void SpeedButton1Click();

    inventory::TSMSyncDm& DataModule() { return *dm_; }

private:
    void readSettings();
    void writeSettings();
    // The chosen price list's code.
    QString priceListCode() const;

    std::unique_ptr<inventory::TSMSyncDm> dm_;
};
