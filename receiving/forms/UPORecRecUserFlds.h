#pragma once
// TPORecRecUserFlds ("Receipt User Fields"): the user fields of the current
// receipt line (s1 and s2 from the company's receipt user lists, f1, f2)
// and its equipment meter, captioned with the company's own descriptions.

#include <QDialog>

#include "platform/db/DataSource.h"

class PORecData;
class QLabel;
class QPushButton;
class TDBEdit;
class TDBLookupCombo;

class TPORecRecUserFlds final : public QDialog {
    Q_OBJECT
public:
    // The receipt window's current receipt line (RecTrans) is put into edit;
    // OK stores it, Cancel drops the changes.
    TPORecRecUserFlds(PORecData& data, QWidget* parent = nullptr);

    TDBLookupCombo* User1 = nullptr;
    TDBLookupCombo* User2 = nullptr;
    TDBEdit* Number1 = nullptr;
    TDBEdit* Number2 = nullptr;
    TDBEdit* EQMeter = nullptr;
    QLabel* User1Label = nullptr;
    QLabel* User2Label = nullptr;
    QLabel* Number1Label = nullptr;
    QLabel* Number2Label = nullptr;
    QPushButton* OKBtn = nullptr;

    void done(int result) override;

private:
    PORecData& data_;
    TDataSource lists_[2];
};
