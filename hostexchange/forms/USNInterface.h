#pragma once
// TSNInterface ("Update from Billing"): the four steps over the open billing
// lines (locations, accounting date, posting with its journal, clearing the
// lines of no stock item). The rules are hostexchange/BillingSales.

#include <memory>

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTabWidget;
class TKQBLDM;
class TQZDM;
class VendorSession;

namespace hostexchange {
class BillingSalesUpdate;
}

class TSNInterface final : public QWidget {
    Q_OBJECT
public:
    TSNInterface(TQZDM& module, TKQBLDM& billing, VendorSession& session, QWidget* parent = nullptr);
    ~TSNInterface() override;

    QTabWidget* PageControl = nullptr;
    QComboBox* LocationLst = nullptr;
    QDateEdit* AcctDate = nullptr;
    QLabel* PName = nullptr;
    QCheckBox* PrttoFile = nullptr;
    QComboBox* FileFmt = nullptr;
    QProgressBar* pb1 = nullptr;
    QPushButton* PrintSetup = nullptr;
    QPushButton* PreviewBtn = nullptr;
    QPushButton* Printjnl = nullptr;
    QPushButton* PostSales = nullptr;
    QPushButton* ClearBtn = nullptr;
    QTableWidget* snigrid = nullptr;
    QString ReportDesignName;

    void ChangeLocsClick();
    void PostSalesClick();
    void SpeedButton1Click();
    void RunJournal(int kind);

    hostexchange::BillingSalesUpdate& Update() { return *update_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillGrid();
    void enableJournal(bool enabled);

    std::unique_ptr<hostexchange::BillingSalesUpdate> update_;
    QList<qint64> journal_;
    bool activated_ = false;
};
