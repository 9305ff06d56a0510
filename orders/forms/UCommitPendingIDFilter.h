#pragma once
// "Document Selection": which orders Process Pending Orders lists, by the
// approval code of the user and the order status (orders/PendingOrders.h
// gives the filter of each choice).

#include <QDialog>
#include <QString>

#include "orders/PendingOrders.h"
#include "platform/db/DataSource.h"

class QRadioButton;
class TDBLookupCombo;
class TtbTable;

class TCommitPendingIDFilter final : public QDialog {
    Q_OBJECT
public:
    // approvalCodes: the host's approval codes (opened here when closed;
    // none without the host's payables ledger: codes are typed);
    // userApprovalID: the current user's USERS approvalID, preset.
    // advancedApproval decides the options offered.
    TCommitPendingIDFilter(
        QWidget* owner, TtbTable* approvalCodes, const QString& userApprovalID, bool advancedApproval);
    ~TCommitPendingIDFilter() override;

    orders::PendingSelection Selection() const;
    QString Code() const;
    // The filter of the choice made.
    QString Filter() const;

    TDBLookupCombo* UserID = nullptr;
    QRadioButton* Waiting = nullptr; // advanced approval only
    QRadioButton* ReadyToCommit = nullptr; // advanced approval only
    QRadioButton* AllUncommitted = nullptr;
    QRadioButton* AllOrders = nullptr;

private:
    TDataSource approvalCodes_;
    bool advancedApproval_ = false;
};
