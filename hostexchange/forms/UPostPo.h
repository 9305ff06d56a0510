#pragma once
// "Send Purchase Orders to Job Cost" (po5): the send frame with the two
// options of the commitment file; "P&ost" runs the order send (OrderSend),
// saves JCCommit.TXT after the commit and starts the host's import.

#include "hostexchange/forms/USendFrame.h"

class QCheckBox;

class TPostPO final : public TSendFrame {
    Q_OBJECT
public:
    TPostPO(TGFDM& users, QWidget* parent = nullptr);

    QCheckBox* CommitPO = nullptr; // "Send Orders as Committed"
    QCheckBox* Scope = nullptr; // "Send Line Description to Scope"

    void PostClick() override;

protected:
    QString PickerStartFolder() const override;
};

// The window for the main menu: claims the orders' posting flag first.
QWidget* CreatePostPO(QWidget* owner);
