/*
 * Edits the users table through data-bound controls, with a tree of users choosing the record.
 * OpenUserSettings lets one window exist at a time: it claims the posting flag, builds the window
 * and remembers it in a slot, and closeEvent gives the flag back once closing is granted. While
 * the window lives, its own validate handlers sit on two fields of the shared users table, and the
 * destructor puts the earlier ones back. Text still in the edits reaches the record through
 * writePendingControls, which has to run before the record is posted or checked.
 */
#include "shell/Uusermaint.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/PostingFlags.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "platform/ui/DBChoices.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DBTreeView.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Help.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MdiWindows.h"
#include "shell/UGroups.h"
#include "shell/UUserNew.h"
#include "shell/UUserPOOptions.h"
#include "shell/BoundControls.h"
#include "shell/UserAdmin.h"

namespace {

// The two image numbers are positions in UserTree->Images, which the constructor fills in the same
// order; a change to one needs the same change to the other.
constexpr int usersHelpTopic = 960;
constexpr int userImage = 0;
constexpr int administratorImage = 1;

// Shared by all calls of OpenUserSettings, which asks it for an open window before it claims the
// flag.
SingleWindowSlot userSettingsSlot;

}

Tusermaint::Tusermaint(TGFDM& gfdm, const std::array<bool, 4>& companyUses, QWidget* parent)
    : QWidget(parent)
    , DSUsers(&gfdm.Users)
    , DSGroups(&gfdm.Group)
    , UserTree(new TDBTreeView(this))
    , FinishBtn(new QPushButton(QStringLiteral("Finish"), this))
    , DeleteBtn(new QPushButton(QStringLiteral("&Delete"), this))
    , NewUserBtn(new QPushButton(QStringLiteral("&New User"), this))
    , GroupsBtn(new QPushButton(QStringLiteral("&Groups"), this))
    , OptionsBtn(new QPushButton(QStringLiteral(" Options"), this))
    , HelpBtn(new QPushButton(QStringLiteral("Help"), this))
    , gfdm_(gfdm)
    , users_(gfdm.Users)
    , groups_(gfdm.Group)
    , companyUses_(companyUses)
{
    // Close deletes the object (WA_DeleteOnClose), so the destructor runs and the validate
    // handlers are restored without the opener doing anything.
    setObjectName(QStringLiteral("usermaint"));
    setWindowTitle(QStringLiteral("User Settings"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing first makes the window start from a freshly opened users table even if it was open
    // already. The groups table is opened only when it is not active, so an open one keeps its
    // state.
    users_.Close();
    users_.Open();
    if (!groups_.Active())
        groups_.Open();

    // The fields belong to a table that outlives this window, so the handlers found on them are
    // kept before being replaced. The new ones stand in their place and do not call the old ones.
    // UserID is read at each validation, not when the handler is set.
    TField& administrator = users_.FieldByName(QStringLiteral("administrator"));
    previousAdministratorValidate_ = administrator.OnValidate;
    administrator.OnValidate = [](TField& field) { AdministratorValidate(field, UserID); };
    TField& group = users_.FieldByName(QStringLiteral("group"));
    previousGroupValidate_ = group.OnValidate;
    group.OnValidate = [this](TField& field) { CheckUserGroup(groups_, field.AsString()); };

    UserTree->setObjectName(QStringLiteral("UserTree"));
    UserTree->Images = { QApplication::style()->standardIcon(QStyle::SP_FileIcon),
        QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton) };
    // Runs per tree node: the user's administrator value picks the image, and hasChildren is false
    // because the tree has a single level, the users by userid.
    UserTree->OnCalcNodeAttributes = [](TreeNodeAttributes& node) {
        node.imageIndex
            = node.values.Value(QStringLiteral("administrator")).toBool() ? administratorImage : userImage;
        node.hasChildren = false;
    };
    UserTree->SetLevels({ TreeLevel { &DSUsers, { QStringLiteral("userid") } } });

    auto* fields = new QGroupBox(this);
    Group = BoundControl<TDBLookupCombo>(fields, DSUsers, "group");
    Group->SetLookupSource(&DSGroups);
    Group->LookupField = QStringLiteral("group");
    Group->SetSelected({ QStringLiteral("group\t10\tGroup") });
    POApprovalLimit = BoundControl<TDBEdit>(fields, DSUsers, "poapplmt");
    COApprovalLimit = BoundControl<TDBEdit>(fields, DSUsers, "povarapplmt");
    EstimateLimit = BoundControl<TDBEdit>(fields, DSUsers, "estapplmt");
    // Disabled, not hidden, when the program does not use estimate overruns; CommitLimit follows
    // UseAdvancedApproval in the same way.
    EstimateLimit->setEnabled(UseEstOverrun);
    HideValues = BoundCheckBox(fields, DSUsers, "hidevalues", "Hide Receipt Values");
    Administrator = BoundCheckBox(fields, DSUsers, "administrator", "Administrator");
    // Decided once, as the window is built; later changes of the value are judged by the validate
    // handler set above.
    Administrator->setEnabled(MayChangeAdministratorBox(users_, UserID));
    ApprovalID = BoundControl<TDBEdit>(fields, DSUsers, "approvalID");
    Email = BoundControl<TDBEdit>(fields, DSUsers, "email");
    ReqAllowPO = BoundCheckBox(fields, DSUsers, "reqallowpo", "Allow creation of orders from requisitions");
    ReqAllowIssue
        = BoundCheckBox(fields, DSUsers, "reqallowissue", "Allow creation of issues from requisitions");
    CommitLimit = BoundControl<TDBEdit>(fields, DSUsers, "pocommitlmt");
    CommitLimit->setEnabled(UseAdvancedApproval);
    CommitLimit->setToolTip(QStringLiteral("Advanced Approval System Commitment Limit"));
    auto* form = new QFormLayout(fields);
    form->addRow(QStringLiteral("Group"), Group);
    form->addRow(QStringLiteral("Order Approval Limit"), POApprovalLimit);
    form->addRow(QStringLiteral("Change Order Approval Limit"), COApprovalLimit);
    form->addRow(QStringLiteral("Estimate Overide Limit"), EstimateLimit);
    form->addRow(HideValues);
    form->addRow(Administrator);
    form->addRow(QStringLiteral("Approval ID"), ApprovalID);
    form->addRow(QStringLiteral("E-mail Address"), Email);
    form->addRow(ReqAllowPO);
    form->addRow(ReqAllowIssue);
    form->addRow(QStringLiteral("Order Commitment Limit"), CommitLimit);

    connect(FinishBtn, &QPushButton::clicked, this, &Tusermaint::FinishBtnClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &Tusermaint::DeleteBtnClick);
    connect(NewUserBtn, &QPushButton::clicked, this, &Tusermaint::NewUserBtnClick);
    connect(GroupsBtn, &QPushButton::clicked, this, &Tusermaint::GroupsBtnClick);
    connect(OptionsBtn, &QPushButton::clicked, this, &Tusermaint::OptionsBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpContext(usersHelpTopic); });
    auto* keys = new KeyPreview(this);
    keys->bind(
        Qt::Key_F3, [this] { FinishBtnClick(); }, KeyMoment::Release);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : { FinishBtn, DeleteBtn, NewUserBtn, GroupsBtn, OptionsBtn, HelpBtn })
        buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    // The stretch factors 1 and 2 give the record's fields twice the tree's share of the spare
    // width; the button column has no factor of its own.
    layout->addWidget(UserTree, 1);
    layout->addWidget(fields, 2);
    layout->addLayout(buttons);
    resize(820, 460);
}

// The group handler captures this window, so leaving it on the field would have later validations
// call into a destroyed object.
Tusermaint::~Tusermaint()
{
    users_.FieldByName(QStringLiteral("administrator")).OnValidate = previousAdministratorValidate_;
    users_.FieldByName(QStringLiteral("group")).OnValidate = previousGroupValidate_;
}

// Pushes what was typed but not yet handed over into the current record. A button reached by
// shortcut, or F3, may act while an edit still holds such text. findChildren searches recursively,
// so the edits inside the group box are found without being named; it does not post the record.
void Tusermaint::writePendingControls()
{
    for (TDBEdit* edit : findChildren<TDBEdit*>())
        edit->UpdateRecord();
    Group->UpdateRecord();
}

void Tusermaint::DeleteBtnClick()
{
    // The edits are written and posted first, so that DeleteUser gets the table in browse state.
    // The tree is rebuilt only when DeleteUser reports success.
    writePendingControls();
    if (users_.State() != TDataSetState::dsBrowse)
        users_.Post();
    if (DeleteUser(users_))
        UserTree->Rebuild();
}

void Tusermaint::NewUserBtnClick()
{
    TUserNew dialog(users_, this);
    dialog.exec();
    // Done whatever way the dialog was left, since its result is not looked at: the table is read
    // again first, then the tree is built from it.
    users_.Refresh();
    UserTree->Rebuild();
}

void Tusermaint::OptionsBtnClick()
{
    // Works on the same table and data source as this window, so it edits the user chosen in the
    // tree. exec returns only when the dialog is closed.
    TUserPOOptions options(users_, DSUsers, companyUses_, this);
    options.exec();
}

void Tusermaint::GroupsBtnClick()
{
    // show returns at once, so new groups cannot be picked up here; changeEvent refreshes the
    // lookup when this window becomes active again.
    auto* setup = new TGroupSetup(gfdm_.GFDATA, EQPresent, SMPresent, this);
    setup->show();
}

void Tusermaint::FinishBtnClick() { CloseMdiChild(*this); }

void Tusermaint::changeEvent(QEvent* event)
{
    // Groups added in "Group Setup" appear in the lookup when the window is
    // activated again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && groups_.Active())
        groups_.Refresh();
    QWidget::changeEvent(event);
}

// The pending text is written first so that the check judges the record as the user sees it. A
// refusal ignores the event: the window stays open and keeps the posting flag. The flag is
// released only on the path that accepts the close.
void Tusermaint::closeEvent(QCloseEvent* event)
{
    writePendingControls();
    if (!MayCloseUserSettings(users_)) {
        event->ignore();
        return;
    }
    ReleasePostingFlag(gfdm_, PostingFlag::UserSettings);
    event->accept();
}

Tusermaint* OpenUserSettings(QMdiArea& area, TGFDM& gfdm, const std::array<bool, 4>& companyUses)
{
    // Must come before the claim: the open window already holds the flag, and a second claim is
    // not wanted for merely bringing it forward.
    if (userSettingsSlot.BringToFront())
        return static_cast<Tusermaint*>(userSettingsSlot.Window());
    if (!ClaimPostingFlag(gfdm, PostingFlag::UserSettings)) {
        dialogs().information(PostingFlagRefusal(PostingFlag::UserSettings));
        return nullptr;
    }
    Tusermaint* window = nullptr;
    // closeEvent cannot run for a window that was never built, so a failing constructor has to
    // give the flag back here before the exception goes on.
    try {
        window = new Tusermaint(gfdm, companyUses);
    } catch (...) {
        ReleasePostingFlag(gfdm, PostingFlag::UserSettings);
        throw;
    }
    userSettingsSlot.Set(ShowMdiChild(area, window));
    return window;
}

// Reads the first POCtl record. With an empty table the four values are false and no field is
// read. Index and field name differ by one: uses[0] comes from usepo1, uses[3] from usepo4.
std::array<bool, 4> CompanyOrderTypes()
{
    const TableScope scope(QZDM->POCtl);
    QZDM->POCtl.First();
    std::array<bool, 4> uses {};
    for (int n = 0; n < 4; ++n)
        uses[std::size_t(n)] = !QZDM->POCtl.IsEmpty()
            && QZDM->POCtl.FieldByName(QStringLiteral("usepo%1").arg(n + 1)).AsBoolean();
    return uses;
}
