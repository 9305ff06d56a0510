#pragma once
// TStockCount ("Enter Physical Counts"): the counted quantity and a new unit
// rate typed for each item location of a prepared location (or of every
// location), counts brought in from handheld devices, and the physical
// variance report. Rows are stored as the user leaves them. The rules are
// inventory/StockCountRules and inventory/PhysicalCounts.

#include <functional>

#include <QDialog>
#include <QWidget>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class TDBGrid;
class TDBNavigator;
class TQZDM;

class TStockCount final : public QWidget {
    Q_OBJECT
public:
    explicit TStockCount(TQZDM& module, QWidget* parent = nullptr);
    ~TStockCount() override;

    // Shows the rows of the location in LocLst, or of every location.
    void ShowRows();
    // "Import &Mobile Count": the handheld counts of the current row's location.
    void BtnPalmCntClick();
    // "&Print": the physical variance report through the report dialog.
    void SpeedButton4Click();
    // The filter of the current column (the item code where the column
    // offers none); an empty text removes it.
    void FilterClick();

    TtbTable Rows;
    TDataSource DSRows { &Rows };
    TtbTable Items;

    QComboBox* LocLst = nullptr;
    QCheckBox* ViewAll = nullptr;
    TDBGrid* STGrid = nullptr;
    TDBNavigator* Navigator = nullptr;
    QLineEdit* Search = nullptr;
    QProgressBar* Gauge = nullptr;
    QAction* FinishAction = nullptr;
    QAction* PrintAction = nullptr;
    QAction* FilterAction = nullptr;
    QAction* ImportAction = nullptr;
    QAction* HelpAction = nullptr;
    // The design of the variance report (journal kind 17).
    QString ReportDesignName;

    // Shows the report dialog; tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void TitleClick(const QString& fieldName);
    void NotPrepared();
    void ShowColumns();

    TQZDM& module_;
    QAction* gaugeAction_ = nullptr;
    QString filterText_;
};
