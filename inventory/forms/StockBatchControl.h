#pragma once
// The batch list both stock batch control windows show ("Stock Transfers
// Control", "Stock Receipts Control"): the open batches with New, Open, Post,
// Delete and Finish, the new-batch panel, "Edit Batch Header" and the
// advisory claim (`locked`) an entry window holds on its batch. What differs
// (the entry window, the posting, what Delete takes back) is the subclass's.

#include <utility>

#include <QWidget>

#include "inventory/StockBatchCommands.h"
#include "inventory/StockBatches.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

class QAction;
class QDateEdit;
class QLineEdit;
class QPushButton;
class TDBGrid;

// The help topics of the batch list's columns, the same on every stock batch
// control window (issues too).
inline constexpr std::pair<const char*, int> StockBatchColumnHelp[] = { { "BatchNo", 2110 }, { "Description", 2155 },
    { "Operator", 2112 }, { "BatchDate", 2113 }, { "accountingdate", 2114 }, { "BatchValue", 2115 },
    { "NoofEntries", 2116 }, { "StatusDesc", 2117 } };

class StockBatchControl : public QWidget {
    Q_OBJECT
public:
    // batchFile: "ictfrsbtch" or "icreceiptsbtch"; kind: its lines.
    StockBatchControl(const char* batchFile, const inventory::StockBatchKind& kind, QWidget* parent);
    ~StockBatchControl() override;

    void NewClick();
    void CreateClick();
    void CancelNewClick();
    void OpenClick();
    void PostClick();
    void DeleteClick();
    // "Edit Batch Header": the current batch's cells become editable until it is stored.
    void EditBatchHeader();
    // Reads the list again, staying on the current batch when it is still open.
    void RefreshBatches();
    int CurrentBatch() const;

    TtbTable Batches;
    TDataSource DSBatches { &Batches };
    TDBGrid* BtchGrid = nullptr;
    QAction* FinishAction = nullptr;
    QAction* NewAction = nullptr;
    QAction* OpenAction = nullptr;
    QAction* PostAction = nullptr;
    QAction* DeleteAction = nullptr;
    QWidget* NewPanel = nullptr;
    QLineEdit* NewDescription = nullptr;
    QDateEdit* TransactionDate = nullptr;
    QDateEdit* AccountingDate = nullptr;
    QPushButton* CreateButton = nullptr;

protected:
    // Creates and shows the entry window of batch (not modal).
    virtual void OpenEntryWindow(int batch) = 0;
    // The batch is Open and the user said Yes: print and post.
    virtual void RunPostingJournal() = 0;
    // The words of the Post question: "Post stock Transfers batch No ".
    virtual QString PostQuestion() const = 0;
    // Deletes the current batch's lines and marks it Deleted.
    virtual void DeleteBatch();
    // F1: the topic of the batch list's current column, window elsewhere.
    void BindBatchColumnHelp(int window);
    // Shows a window beside this one: a child window of the same area.
    void ShowBeside(QWidget* window);

    // Coming to the front, the list is read again (RefreshBatches).
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    const inventory::StockBatchKind& kind_;

private:
    inventory::StockBatchCommands commands() const;

    bool closedDown_ = false;
};
