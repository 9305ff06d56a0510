#pragma once
// "POEntryApprovals": the approver's dialog of order entry's Approvals
// button for an order whose approval was requested: approve or deny, the
// Commitment ID (the host approval code of the user expected to commit) and
// whether the decision goes out as an advice mail.

#include <QDialog>
#include <QString>

#include "orders/OrderApprovals.h"
#include "platform/db/DataSource.h"

class QCheckBox;
class QRadioButton;
class TDBLookupCombo;
class TtbTable;

// A combo over the host's approval codes (codes: AUTH and ANAME), opened
// when it is closed, showing value.
TDBLookupCombo* NewApprovalCodeCombo(QWidget* parent, TDataSource& codes, const QString& value);

class TPOEntryApprovals final : public QDialog {
    Q_OBJECT
public:
    // approvalCodes: the host's approval codes (AUTH, ANAME), opened here
    // when closed; none without the host's payables ledger (codes are
    // typed). commitID: the order's Commitment ID, preset.
    TPOEntryApprovals(QWidget* owner, TtbTable* approvalCodes, const QString& commitID);
    ~TPOEntryApprovals() override;

    // The OK button: "Approve" with an empty Commitment ID throws Exception
    // "The Commitment ID cannot be blank." and the dialog stays open.
    void AcceptDecision();
    orders::ApprovalDecision Decision() const;

    QRadioButton* ApproveButton = nullptr;
    QRadioButton* DenyButton = nullptr;
    TDBLookupCombo* CommitmentID = nullptr;
    QCheckBox* GenerateEmail = nullptr;

private:
    TDataSource approvalCodes_;
};
