#pragma once
// "Order Options": the order options of the user selected in "User Settings",
// on three pages: "Order Controls" (default type, allowed types, numbering),
// "Format Controls" (the user's design per order type and whether it may be
// overridden) and "Receipt Controls" (receipt override limits).

#include <array>

#include <QDialog>

class QPushButton;
class QTabWidget;
class TDataSource;
class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TtbTable;

class TUserPOOptions final : public QDialog {
    Q_OBJECT
public:
    // users: the users table of "User Settings" on the user to edit, shown
    // through usersSource; companyUses: POCTRL usepo1..usepo4.
    TUserPOOptions(TtbTable& users, TDataSource& usersSource, const std::array<bool, 4>& companyUses,
        QWidget* parent = nullptr);

    // Rebuilds "Default Order Type" from the types the company uses and the
    // user is allowed (on opening and after each "Allow" click).
    void RebuildDefaultTypes();
    // "..." of an order type (1-4): chooses a design in ReportFolder and
    // stores its file name without folder.
    void ChooseFormat(int orderType);
    // OK: posts a pending change and closes.
    void OKBtnClick();

    QTabWidget* Pages = nullptr;
    TDBComboBox* DefaultType = nullptr;
    std::array<TDBCheckBox*, 4> AllowType {};
    std::array<TDBEdit*, 4> Format {};
    std::array<QPushButton*, 4> FormatButton {};
    std::array<TDBEdit*, 4> OverrideLimit {};
    QPushButton* OKBtn = nullptr;

private:
    TtbTable& users_;
    TDataSource& source_;
    std::array<bool, 4> companyUses_ {};
};
