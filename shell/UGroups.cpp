/*
 * Shows and edits one usergroup record at a time, with a check box for each right offered. The
 * table's current record decides what is on screen: when it changes, link_ calls showGroup, which
 * copies the record into the combo and boxes_. A click goes the other way, through RightClicked
 * and SetGroupRight into the record. showing_ keeps the two directions apart while the controls
 * are being filled. The module panels only divide up the boxes; they all belong to the same
 * record.
 */
#include "shell/UGroups.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/db/Field.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Help.h"
#include "platform/ui/MdiWindows.h"

namespace {

constexpr int groupsHelpTopic = 960;
const QString groupField = QStringLiteral("group");

}

TGroupSetup::TGroupSetup(
    TtbDatabase& database, bool equipmentPresent, bool serviceManagementPresent, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , Groups(&database)
    , GroupCombo(new QComboBox(this))
    , NewGroupBtn(new QPushButton(QStringLiteral("New"), this))
    , ModuleSelection(new QButtonGroup(this))
    , PanelLabel(new QLabel(this))
    , Panels(new QStackedWidget(this))
    , Navigator(new TDBNavigator(this))
    , FinishBtn(new QPushButton(QStringLiteral("Finish"), this))
    , DeleteBtn(new QPushButton(QStringLiteral("Delete"), this))
    , HelpBtn(new QPushButton(QStringLiteral("Help"), this))
{
    setObjectName(QStringLiteral("GroupSetup"));
    setWindowTitle(QStringLiteral("Group Setup"));
    setAttribute(Qt::WA_DeleteOnClose);
    Groups.SetTableName(QStringLiteral("usergroup"));
    Groups.Open();

    GroupCombo->setObjectName(QStringLiteral("GroupCombo"));
    GroupCombo->setEditable(true);
    // The combo never adds entries of its own; its list comes from the table through
    // fillGroupList.
    GroupCombo->setInsertPolicy(QComboBox::NoInsert);
    GroupCombo->lineEdit()->setMaxLength(10);
    connect(GroupCombo, &QComboBox::textActivated, this, [this](const QString& name) { GroupChosen(name); });
    // No record is inserted here. Index -1 drops the listed group, so the name field is empty and
    // ready for typing.
    connect(NewGroupBtn, &QPushButton::clicked, this, [this] {
        GroupCombo->setCurrentIndex(-1);
        GroupCombo->clearEditText();
        GroupCombo->setFocus();
    });

    auto* modules = new QGroupBox(QStringLiteral("Module Selection"), this);
    auto* moduleColumn = new QVBoxLayout(modules);
    // ShowModule uses int(module) both as button id and as panel index, so this list must follow
    // the enum's values, counted from 0. A module added out of order would bring up another
    // module's panel.
    for (const auto& [module, caption] :
        { std::pair { RightsModule::System, "System" }, std::pair { RightsModule::Purchasing, "Purchasing" },
            std::pair { RightsModule::Inventory, "Inventory" } }) {
        auto* button = new QRadioButton(QLatin1String(caption), modules);
        ModuleSelection->addButton(button, int(module));
        moduleColumn->addWidget(button);
        Panels->addWidget(buildPanel(module, equipmentPresent, serviceManagementPresent));
    }
    moduleColumn->addStretch();
    connect(
        ModuleSelection, &QButtonGroup::idClicked, this, [this](int id) { ShowModule(RightsModule(id)); });

    Navigator->SetDataSource(&DSGroups);
    // Only the moving buttons are shown, so a deletion goes through DeleteBtnClick, which asks
    // first and refreshes the list.
    Navigator->SetVisibleButtons(
        TNavigateBtn::nbFirst | TNavigateBtn::nbPrior | TNavigateBtn::nbNext | TNavigateBtn::nbLast);
    link_.SetDataSource(&DSGroups);
    link_.OnDataSetChange = [this] { showGroup(); };
    link_.OnRecordChange = [this](TField*) { showGroup(); };

    connect(FinishBtn, &QPushButton::clicked, this, [this] { CloseMdiChild(*this); });
    connect(DeleteBtn, &QPushButton::clicked, this, &TGroupSetup::DeleteBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(groupsHelpTopic); });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Group"), this));
    top->addWidget(GroupCombo, 1);
    top->addWidget(NewGroupBtn);
    top->addWidget(Navigator);
    auto* panelColumn = new QVBoxLayout;
    panelColumn->addWidget(PanelLabel);
    panelColumn->addWidget(Panels, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(modules);
    middle->addLayout(panelColumn, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FinishBtn);
    buttons->addWidget(DeleteBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    // The first filling comes last because showGroup needs the open table and the finished boxes_.
    // fillGroupList puts the cursor back where it was, so First() follows it to start on the first
    // group.
    fillGroupList();
    Groups.First();
    ModuleSelection->button(int(RightsModule::System))->setChecked(true);
    ShowModule(RightsModule::System);
    showGroup();
    resize(900, 520);
}

// boxes_ is declared after link_ and therefore destroyed before it. Detaching the link first keeps
// a late notification from running showGroup on a map that is gone.
TGroupSetup::~TGroupSetup() { link_.SetDataSource(nullptr); }

QWidget* TGroupSetup::buildPanel(RightsModule module, bool equipmentPresent, bool serviceManagementPresent)
{
    auto* panel = new QWidget(Panels);
    auto* grid = new QGridLayout(panel);
    int column = 0;
    int row = 0;
    for (const GroupRight& right : OfferedRights(module, equipmentPresent, serviceManagementPresent)) {
        // Long lists wrap into columns of at most 13 boxes as well as at the
        // breaks between the kinds of commands.
        if ((right.startsColumn || row == 13) && row > 0) {
            // The test for row > 0 keeps a break on the very first right from leaving an empty
            // column. For example, 15 rights without breaks fill rows 0 to 12 of column 0 and rows
            // 0 and 1 of column 1.
            ++column;
            row = 0;
        }
        auto* box = new QCheckBox(right.caption, panel);
        box->setObjectName(right.field);
        const QString field = right.field;
        connect(
            box, &QCheckBox::clicked, this, [this, field](bool checked) { RightClicked(field, checked); });
        grid->addWidget(box, row++, column);
        // One map serves all the panels, keyed by field name, so a field must be offered in one
        // module only; a second box would replace the first here.
        boxes_[field] = box;
    }
    // Boxes end at row 12 at the latest, so row 14 is always empty and takes the spare height,
    // which keeps the boxes together at the top.
    grid->setRowStretch(14, 1);
    return panel;
}

// Reads the names by walking the whole table, so the cursor is bookmarked and put back, with the
// controls disabled so that they don't follow each step. The combo keeps its old text, which may
// name a group that was just deleted; callers therefore run showGroup afterwards.
void TGroupSetup::fillGroupList()
{
    const QString current = GroupCombo->currentText();
    QStringList names;
    const TBookmark mark = Groups.GetBookmark();
    Groups.DisableControls();
    for (Groups.First(); !Groups.Eof(); Groups.Next())
        names << Groups.FieldByName(groupField).AsString().trimmed();
    if (Groups.BookmarkValid(mark))
        Groups.GotoBookmark(mark);
    Groups.EnableControls();
    showing_ = true;
    GroupCombo->clear();
    GroupCombo->addItems(names);
    GroupCombo->setCurrentText(current);
    showing_ = false;
}

void TGroupSetup::showGroup()
{
    if (showing_ || !Groups.Active())
        return;
    showing_ = true;
    // A record being inserted counts as a group even when the table is still empty. Without a
    // group the boxes are unticked and disabled, and no field is read.
    const bool hasGroup = !Groups.IsEmpty() || Groups.State() == TDataSetState::dsInsert;
    GroupCombo->setCurrentText(hasGroup ? Groups.FieldByName(groupField).AsString().trimmed() : QString());
    for (const auto& [field, box] : boxes_) {
        box->setEnabled(hasGroup);
        box->setChecked(hasGroup && Groups.FieldByName(field).AsBoolean());
    }
    showing_ = false;
}

// The list and boxes are refreshed whether or not a group was chosen, so a refused name gives way
// to the current record's.
bool TGroupSetup::GroupChosen(const QString& name)
{
    const bool chosen = ChooseGroup(Groups, name);
    fillGroupList();
    showGroup();
    return chosen;
}

void TGroupSetup::ShowModule(RightsModule module)
{
    Panels->setCurrentIndex(int(module));
    PanelLabel->setText(RightsPanelLabel(module));
    // setChecked does not emit idClicked, so a call from code marks the button without coming back
    // here.
    if (QAbstractButton* button = ModuleSelection->button(int(module)))
        button->setChecked(true);
}

void TGroupSetup::RightClicked(const QString& right, bool checked)
{
    if (showing_)
        return;
    try {
        SetGroupRight(Groups, right, checked);
    } catch (...) {
        // Qt has already toggled the box when the click arrives. If the right can't be stored, the
        // record is shown again so the box doesn't claim it was, and the error goes on to the
        // caller.
        showGroup();
        throw;
    }
}

void TGroupSetup::DeleteBtnClick()
{
    // An empty table returns before the question is asked.
    if (Groups.IsEmpty() || !dialogs().confirmYesNo(DeleteGroupQuestion()))
        return;
    Groups.Delete();
    fillGroupList();
    showGroup();
}

QCheckBox* TGroupSetup::RightBox(const QString& right) const
{
    const auto found = boxes_.find(right);
    return found == boxes_.end() ? nullptr : found->second;
}

// The order matters: a new record without a name is cancelled first, then whatever is still being
// edited is posted, and only then is the table closed.
void TGroupSetup::closeEvent(QCloseEvent* event)
{
    if (Groups.State() == TDataSetState::dsInsert
        && Groups.FieldByName(groupField).AsString().trimmed().isEmpty())
        Groups.Cancel();
    if (Groups.State() != TDataSetState::dsBrowse)
        Groups.Post();
    Groups.Close();
    event->accept();
}
