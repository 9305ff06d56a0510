#pragma once
// "Send Inventory Costs to Job Cost" (ic7 and the tool-bar action): the send
// frame with "Send Item Code to JC as Billing Standard Item" (billing
// installed), "Re-send" of an earlier sequence for administrators, and the
// journal (kind 19, a re-send's kind 20 with its sequence) that must be
// printed before "P&ost". Showing the window checks the company's eight
// inventory accounts; a missing one disables "P&ost". "P&ost" runs the
// cost send (CostSend), delivers icexport.Txt and Eqexport.Txt after its
// commit, starts the host's Job Cost import and, with records C, its
// Equipment import, and closes the window. Where the send cannot tell
// whether the host took an earlier one (CostSendDoubt) the user is asked,
// and Cancel sends nothing, saying what to check.

#include "hostexchange/forms/USendFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;

class TPostIC final : public TSendFrame {
    Q_OBJECT
public:
    TPostIC(TGFDM& users, QWidget* parent = nullptr);

    QCheckBox* SendItems = nullptr; // "Send Item Code to JC as Billing Standard Item"
    QCheckBox* RepostChk = nullptr; // "Re-send"
    QLabel* PostSeqLbl = nullptr;
    QComboBox* Seq = nullptr;

    bool JournalPrinted() const { return journalPrinted_; }
    void PostClick() override;

protected:
    QString PickerStartFolder() const override;
    void BeforePreview() override;
    void BeforePrint() override;
    void BeforePrinterSetup() override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RepostChkClick();
    void SelectJournalDesign();
    void CheckAccounts();

    bool journalPrinted_ = false;
    bool shown_ = false;
};

// The window for the main menu and the tool bar: claims the inventory
// costs' posting flag first.
QWidget* CreatePostIC(QWidget* owner);
