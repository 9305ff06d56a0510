#pragma once
// TCommitorders: "Process Pending Orders", the bulk counterpart of order
// entry. Before it shows, "Document Selection" chooses the orders it lists;
// the grid holds them in a client data set with working columns (commit,
// print or send, approve or decline, their statuses), and "&Process
// Selected" approves, commits (one transaction per order, a failed order
// marked and the run going on), prints, faxes, e-mails and sends the advice
// mails of the ticked rows. Rules without a display: orders/PendingOrders.h.

#include <functional>
#include <memory>

#include <QStringList>
#include <QWidget>

#include "orders/OrderApprovals.h"
#include "orders/OrderPrintDesigns.h"
#include "orders/PendingOrders.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class QDialog;
class QPushButton;
class TCommitPendingIDFilter;
class TDBGrid;
class GridRow;
class QColor;

class TCommitorders final : public QWidget {
    Q_OBJECT
public:
    // Opens the tables and runs the selection (runSelection shows it; tests
    // answer it). Throws EAbort when the selection is cancelled, so that the
    // window is not opened.
    explicit TCommitorders(
        QWidget* parent = nullptr, std::function<int(TCommitPendingIDFilter&)> runSelection = {});
    ~TCommitorders() override;

    // "&Process Selected".
    void ProcessPendingOrders();
    // "&Detail" (F6, "PO &Detail"): the order card of the current row in
    // pending-orders mode; its new order value comes back into the row.
    void DetailClick();
    // Shows the modal dialogs of the window (the order card); tests replace it.
    std::function<int(QDialog& dialog)> RunDialog = [](QDialog& dialog) { return dialog.exec(); };
    // "Printer &Setup".
    void PrinterSetupClick();
    // "Filter Records ": shows the rows whose value of the current column
    // starts with a typed text (none: every row).
    void FilterRecordsClick();
    // "Set Default Commit ID" on the current row.
    void SetDefaultCommitIDClick();
    // F1 on a column: its help topic.
    static int ColumnHelpContext(const QString& field);
    // Cell colours of the grid.
    static void CellColors(const QString& field, const GridRow& row, QColor& text, QColor& background);

    // The commit status shown: 1 for an order committed before or in this
    // window, 2 for a failed one, 0 otherwise.
    int CommitStatus() const;

    TClientDataSet Orders;
    TDBGrid* Grid = nullptr;
    QPushButton* ProcessButton = nullptr;
    QPushButton* DetailButton = nullptr;
    orders::AdviceMailQueue AdviceMailQueue;
    QStringList LockedOrders;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void PrepareFields();
    void SetFieldRules();
    void FillList(const QString& filter);
    void ShowColumns();
    void SortBy(const QString& field);
    void ColumnEntered(const QString& field);
    void OrdersBeforePost(TDataSet& dataSet);
    void CommitValidate(TField& field);
    void PrintPOChange(TField& field);
    void ApprovalValidate(TField& field);
    void ApprovalChange(TField& field, const char* other);
    bool RowCommitted() const;
    QString RowText(const char* field) const;
    void ProcessApprovals();
    void CommitTickedOrders();
    void OutputTickedOrders();
    void WriteChangedAddresses();
    bool OutputOrderReport(int kind);
    void PrintOrder();
    void FaxOrder();
    void EmailOrder();
    void QueueSenderNotice();
    void SendAdviceMails();
    void RestoreAfterRun();
    // The statuses only a processing run writes.
    void SetRunFieldsReadOnly(bool readOnly);

    TtbTable headerView_; // the provider of the list, filtered by the selection
    TDataSetProvider provider_ { &headerView_ };
    TtbTable headers_; // the plain view used for writing
    TDataSource source_;
    orders::UserPrintOptions user_;
    QString defaultCommitID_;
    QString filterText_;
    QString lastColumn_;
    QStringList addresses_;
    int lastOutputKind_ = 2;
};
