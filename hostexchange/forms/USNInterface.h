#pragma once
// TSNInterface ("Update from Billing"): the four steps over the open billing
// lines (locations, accounting date, posting with its journal, clearing the
// lines of no stock item). The rules are hostexchange/BillingSales; the grid
// shows the lines through the client data set cdsBLI, one record per line.

#include <memory>

#include <QList>
#include <QWidget>

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class QCheckBox;
class QColor;
class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class GridRow;
class TDBGrid;
class TDBLookupCombo;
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
    TDBLookupCombo* LocationLst = nullptr;
    QDateEdit* AcctDate = nullptr;
    QLabel* PName = nullptr;
    QCheckBox* PrttoFile = nullptr;
    QComboBox* FileFmt = nullptr;
    QProgressBar* pb1 = nullptr;
    QLabel* PlsWait = nullptr;
    QPushButton* ChangeLocs = nullptr;
    QPushButton* PrintSetup = nullptr;
    QPushButton* PreviewBtn = nullptr;
    QPushButton* Printjnl = nullptr;
    QPushButton* PostSales = nullptr;
    QPushButton* ClearBtn = nullptr;
    QWidget* BottomBar = nullptr;
    QPushButton* FinishBtn = nullptr;
    TDBGrid* snigrid = nullptr;
    QMenu* Popup = nullptr;
    QString ReportDesignName;
    TClientDataSet cdsBLI;

    void ChangeLocsClick();
    void PostSalesClick();
    void SpeedButton1Click();
    void RunJournal(int kind);
    void Selectall1Click();
    void Deselectall1Click();

    hostexchange::BillingSalesUpdate& Update() { return *update_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void defineLines();
    void showLayout();
    void fillGrid();
    void enableJournal(bool enabled);
    void cdsBLICalcFields(TDataSet& lines);
    void snigridCalcCellColors(const QString& field, const GridRow& row, QColor& text) const;

    std::unique_ptr<hostexchange::BillingSalesUpdate> update_;
    TtbTable locations_;
    TDataSource locationSource_ { &locations_ };
    TDataSource linesSource_ { &cdsBLI };
    QList<qint64> journal_;
    bool activated_ = false;
};
