#pragma once
// The Reports Manager: the registered report designs of one application
// (RMENU rows), with dialogs to add, change, delete and arrange them and to
// choose the data sources the designs read.

#include <functional>
#include <vector>

#include <QDialog>

#include "shell/ReportRegistry.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class TQZDM;
class TtbDatabase;

class TCustomReports final : public QDialog {
    Q_OBJECT
public:
    // menusChanged: rebuilds the main window's Reports menus when the
    // manager closes.
    TCustomReports(
        TtbDatabase& workstation, TQZDM* data, std::function<void()> menusChanged, QWidget* parent = nullptr);

    QComboBox* ModuleList = nullptr; // "Purchase Orders", "Inventory"
    QTableWidget* Grid = nullptr; // "Report Name", "MenuGroup"
    QPushButton* NewBtn = nullptr;
    QPushButton* ChangeBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* ArrangeBtn = nullptr;
    QPushButton* AdvancedBtn = nullptr;

    // The report type of the module shown (1 or 2).
    int ShownType() const;
    // The shown module's rows, as the grid lists them.
    const std::vector<reportregistry::ReportMenuRow>& Rows() const { return rows_; }
    void Reload();
    void NewClick();
    void ChangeClick();
    void DeleteClick();
    void ArrangeClick();
    void AdvancedClick();

    void done(int result) override;

private:
    void EditRow(reportregistry::ReportMenuRow row, bool adding);

    TtbDatabase& workstation_;
    TQZDM* data_;
    std::function<void()> menusChanged_;
    std::vector<reportregistry::ReportMenuRow> rows_;
};

// "New/Change Record": title, menu group and design file of one entry.
class TNewReportRecord final : public QDialog {
    Q_OBJECT
public:
    TNewReportRecord(TtbDatabase& workstation, reportregistry::ReportMenuRow row, bool adding,
        const QStringList& groups, QWidget* parent = nullptr);

    QLineEdit* ReportName = nullptr;
    QComboBox* MenuGroup = nullptr;
    QLineEdit* FileName = nullptr;
    QPushButton* ListBtn = nullptr;

    // "&List...": a design of the report folder.
    void ListClick();
    // OK: refuses blank details and names with a folder, else stores the row.
    void OkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TtbDatabase& workstation_;
    reportregistry::ReportMenuRow row_;
};

// "Arrange Reports Menu": the order of one application's entries.
class TArrangeCustomReport final : public QDialog {
    Q_OBJECT
public:
    TArrangeCustomReport(TtbDatabase& workstation, int type, QWidget* parent = nullptr);

    QListWidget* List = nullptr;
    void MoveUp();
    void MoveDown();
    // OK: the rows again in the list's order, in one transaction.
    void OkClick();

private:
    void Move(int by);

    TtbDatabase& workstation_;
    int type_;
    std::vector<reportregistry::ReportMenuRow> rows_; // in the list's order
};

// "Accounting DSN": the data sources and the estimate folder the designs use.
class TKorrindaleDSN final : public QDialog {
    Q_OBJECT
public:
    TKorrindaleDSN(TQZDM& data, QWidget* parent = nullptr);

    QComboBox* KQDSN = nullptr;
    QComboBox* RXDSN = nullptr;
    QLineEdit* RXPAth = nullptr;
    void BrowseClick();
    // OK: the three values into CONTROL, then the control settings again.
    void OkClick();

private:
    TQZDM& data_;
};
