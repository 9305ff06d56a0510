#pragma once
// "Group Setup": the rights of each group, module by module. A right ticked
// here is stored in the group's USERGROUP record at once; the main window
// enables the matching command for the group's users (CommandOfRight).

#include <map>

#include <QWidget>

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/ui/DataSetLink.h"
#include "shell/GroupRights.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class TDBNavigator;

class TGroupSetup final : public QWidget {
    Q_OBJECT
public:
    // Opens its own view of USERGROUP on database (GFDATA). The rights
    // offered depend on the host's ledgers (p35 and i19 need equipment, i20
    // service management). The window frees itself when closed.
    TGroupSetup(TtbDatabase& database, bool equipmentPresent, bool serviceManagementPresent,
        QWidget* parent = nullptr);
    ~TGroupSetup() override;

    // The group combo's choice or typed name (ChooseGroup).
    bool GroupChosen(const QString& name);
    // "Module Selection": brings the module's panel to the front.
    void ShowModule(RightsModule module);
    // A box was ticked or unticked.
    void RightClicked(const QString& right, bool checked);
    // "Delete": asks, then deletes the current group.
    void DeleteBtnClick();
    // The box of a right, nullptr when it is not offered.
    QCheckBox* RightBox(const QString& right) const;

    TtbTable Groups;
    TDataSource DSGroups { &Groups };
    QComboBox* GroupCombo = nullptr;
    QPushButton* NewGroupBtn = nullptr;
    QButtonGroup* ModuleSelection = nullptr;
    QLabel* PanelLabel = nullptr;
    QStackedWidget* Panels = nullptr;
    TDBNavigator* Navigator = nullptr;
    QPushButton* FinishBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildPanel(RightsModule module, bool equipmentPresent, bool serviceManagementPresent);
    void fillGroupList();
    void showGroup();

    DataSetLink link_;
    std::map<QString, QCheckBox*> boxes_;
    bool showing_ = false;
};
