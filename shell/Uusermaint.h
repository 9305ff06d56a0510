#pragma once
// "User Settings": the program's record of each user (group, administrator,
// limits, approval code, mail address), one user at a time chosen in a tree
// of users. Only one workstation at a time keeps users: the window holds the
// posting flag of user settings while it is open. It refuses to close while
// users exist and none is an administrator, and never lets the last
// administrator go (UserAdmin.h).

#include <array>

#include <QWidget>

#include "platform/db/DataSource.h"
#include "platform/db/Field.h"

class QMdiArea;
class QPushButton;
class TDBCheckBox;
class TDBEdit;
class TDBLookupCombo;
class TDBTreeView;
class TGFDM;
class TtbTable;

class Tusermaint final : public QWidget {
    Q_OBJECT
public:
    // Edits gfdm's users table (reopened) with its groups. companyUses:
    // POCTRL usepo1..usepo4, for "Order Options". The caller holds the
    // posting flag of user settings; the window releases it when it closes.
    Tusermaint(TGFDM& gfdm, const std::array<bool, 4>& companyUses, QWidget* parent = nullptr);
    ~Tusermaint() override;

    // "&Delete", "&New User", " Options", "&Groups".
    void DeleteBtnClick();
    void NewUserBtnClick();
    void OptionsBtnClick();
    void GroupsBtnClick();
    // "Finish" (F3): closes the window (or its child-window frame).
    void FinishBtnClick();

    TDataSource DSUsers;
    TDataSource DSGroups;
    TDBTreeView* UserTree = nullptr;
    TDBLookupCombo* Group = nullptr;
    TDBEdit* POApprovalLimit = nullptr;
    TDBEdit* COApprovalLimit = nullptr;
    TDBEdit* EstimateLimit = nullptr;
    TDBCheckBox* HideValues = nullptr;
    TDBCheckBox* Administrator = nullptr;
    TDBEdit* ApprovalID = nullptr;
    TDBEdit* Email = nullptr;
    TDBCheckBox* ReqAllowPO = nullptr;
    TDBCheckBox* ReqAllowIssue = nullptr;
    TDBEdit* CommitLimit = nullptr;
    QPushButton* FinishBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* NewUserBtn = nullptr;
    QPushButton* GroupsBtn = nullptr;
    QPushButton* OptionsBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void writePendingControls();

    TGFDM& gfdm_;
    TtbTable& users_;
    TtbTable& groups_;
    std::array<bool, 4> companyUses_ {};
    TField::TFieldNotifyEvent previousAdministratorValidate_;
    TField::TFieldNotifyEvent previousGroupValidate_;
};

// The main menu's "User Settings": brings the open window to the front, or
// claims the posting flag of user settings (refusing with its message, and
// returning nullptr, while another workstation holds it) and opens the window
// as a child of area. companyUses as for Tusermaint.
Tusermaint* OpenUserSettings(QMdiArea& area, TGFDM& gfdm, const std::array<bool, 4>& companyUses);

// POCTRL usepo1..usepo4 of the open company (QZDM's POCtl, opened and
// closed here). Throws EDatabaseError when POCTRL cannot be read.
std::array<bool, 4> CompanyOrderTypes();
