#pragma once
// TIssuesCtrl ("Stock Issues Control"): the open stock issue batches with
// New (the new-batch panel), Open (the entry window TIssues), Post (the
// posting journal TIssuesPJL) and Delete, and "Edit Batch Header" for
// description and dates. The rules and the state the batch windows share
// are inventory/IssueBatchControl.

#include <functional>
#include <memory>

#include <QWidget>

#include "inventory/IssueBatchControl.h"
#include "platform/db/DataSource.h"

class QDateEdit;
class QDialog;
class QFrame;
class QLineEdit;
class QPushButton;
class TDBGrid;
class TQZDM;

class TIssuesCtrl final : public QWidget {
    Q_OBJECT
public:
    explicit TIssuesCtrl(TQZDM& module, QWidget* parent = nullptr);
    ~TIssuesCtrl() override;

    void NewClick();
    void CreateClick();
    void OpenClick();
    void PostClick();
    void DeleteClick();
    void EditBatchHeaderClick();

    // The journal's operations (Pos&t, Reserve, UnReserve); PostIssueBatch
    // is false when the posting refused before it began.
    bool PostIssueBatch();
    void ReserveIssueBatch();
    void UnreserveIssueBatch();

    inventory::IssueBatchControl& Control() { return control_; }

    // How the entry window and the journal are run (tests replace it).
    std::function<int(QDialog& dialog)> RunDialog;

    TDBGrid* Btchgrid = nullptr;
    QFrame* NewBatchPanel = nullptr;
    QLineEdit* NewDescription = nullptr;
    QDateEdit* TransactionDate = nullptr;
    QDateEdit* AccountingDate = nullptr;
    QPushButton* CreateBtn = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowEntryWindow();
    int run(QDialog& dialog);

    inventory::IssueBatchControl control_;
    TDataSource source_;
};
