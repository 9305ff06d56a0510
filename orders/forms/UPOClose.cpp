/*
 * Lists orders in a client data set filled from a filtered view of poheader, lets the user tick
 * two marks per order, and hands the ticked rows to orders::RunCloseOrders. The constructor's
 * order matters: fields are defined before the list opens, the edit rules go on after it, and the
 * line grid follows because it shows the list's current row. Field events guard and pair the
 * marks; running_ lifts them for the run's results, and pairing_ keeps one mark's change from
 * answering the other's. A window that claimed the posting flag holds it until destroyed.
 */
#include "orders/forms/UPOClose.h"

#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/GridCaptions.h"
#include "data/GridDefaults.h"
#include "data/PostingFlags.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/forms/GridHelpers.h"
#include "platform/core/Errors.h"
#include "platform/core/ScopedFlag.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MdiWindows.h"

namespace {

const QString closeMarkField = QStringLiteral("Close Order");
const QString autoCOMarkField = QStringLiteral("AutoCO");
const QString processedMarkField = QStringLiteral("Processed");

const QStringList closeListColumns {
    QStringLiteral("ponumber\t12\tPO Number"),
    QStringLiteral("Close Order\t8\tClose Order"),
    QStringLiteral("AutoCO\t8\tAuto CO"),
    QStringLiteral("Processed\t6\tProcessed"),
};

// Any other state, such as None, gives an empty icon, so the cell shows no picture.
QIcon ProcessedIcon(int processed)
{
    if (processed == orders::CloseProcessed::Done)
        return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
    if (processed == orders::CloseProcessed::Failed)
        return QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton);
    return {};
}

}

TPOClose::TPOClose(QWidget* parent)
    : QWidget(parent)
    , pod(&QZDM->KQDATA)
    , view_(&QZDM->KQDATA)
    , source_(&Orders)
{
    setObjectName(QStringLiteral("POClose"));
    setWindowTitle(QStringLiteral("Close Orders"));
    const HourglassCursor hourglass;
    view_.SetTableName(QStringLiteral("poheader"));
    view_.SetIndexFieldNames(QStringLiteral("ponumber"));
    view_.SetFilter(orders::CloseListFilter());
    view_.SetFiltered(true);
    PrepareFields();
    BuildControls();
    Orders.Open();
    // The fetched rows now live in Orders, so the provider's table need not stay open.
    view_.Close();
    SetFieldRules();
    Orders.First();
    if (!Grid->LoadLayout())
        Grid->SetSelected(closeListColumns);
    BuildLineGrid();
    autoSelect_ = orders::AutoSelectSetting();
    ShowAutoSelectCaption();
    // When the claim is refused the window still opens and shows the list, but the grid takes no
    // marks and the run button is off.
    holdsFlag_ = ClaimPostingFlag(*GFDM, PostingFlag::CloseOrders);
    if (!holdsFlag_) {
        dialogs().warning(PostingFlagRefusal(PostingFlag::CloseOrders));
        Grid->SetReadOnly(true);
        CloseButton->setEnabled(false);
    }
    RestoreFormPlacement(*this);
}

TPOClose::~TPOClose()
{
    // Only a window that claimed the flag gives it back; a refused second window must leave the
    // first one's claim alone.
    if (holdsFlag_)
        guarded([] { ReleasePostingFlag(*GFDM, PostingFlag::CloseOrders); });
    // The grids are child widgets, destroyed after the members, so they let go of source_ and
    // lineSource_ while those still exist.
    Grid->SetDataSource(nullptr);
    LineGrid->SetDataSource(nullptr);
    SaveFormPlacement(*this);
}

void TPOClose::PrepareFields()
{
    // The provider supplies the poheader fields; the three added below hold this window's marks
    // and results and must be defined before Open. Without a change log, a posted edit simply
    // replaces the row's values.
    provider_.FieldNames = orders::CloseListFields();
    Orders.SetProvider(&provider_);
    Orders.LogChanges = false;
    Orders.AddFieldDef(processedMarkField, TFieldType::ftInteger);
    Orders.AddFieldDef(closeMarkField, TFieldType::ftBoolean);
    Orders.AddFieldDef(autoCOMarkField, TFieldType::ftBoolean);
}

void TPOClose::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    auto* finish = new QPushButton(QStringLiteral("&Finish"), this);
    connect(finish, &QPushButton::clicked, this, [this] { CloseMdiChild(*this); });
    buttons->addWidget(finish);
    CloseButton = new QPushButton(QStringLiteral("&Close Orders and Generate Change Orders"), this);
    connect(CloseButton, &QPushButton::clicked, this, [this] { guarded([this] { CloseOrdersClick(); }); });
    buttons->addWidget(CloseButton);
    ExpandButton = new QToolButton(this);
    ExpandButton->setText(QStringLiteral("+"));
    ExpandButton->setToolTip(QStringLiteral("Show the lines of the order"));
    connect(ExpandButton, &QToolButton::clicked, this, [this] { guarded([this] { ExpandClick(); }); });
    buttons->addWidget(ExpandButton);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(6401); });
    buttons->addWidget(help);
    buttons->addStretch();
    layout->addLayout(buttons);

    Grid = new TDBGrid(this);
    Grid->setObjectName(QStringLiteral("POCloseGrid"));
    // The list keeps its own columns when the line grid's are rebuilt.
    Grid->Tag = 2;
    Grid->AllowInsert = false;
    Grid->AllowDelete = false;
    Grid->SetDataSource(&source_);
    Grid->SetLayoutKey(QStringLiteral("software\\quorvel\\po"), QStringLiteral("poclose"));
    Grid->SetControlType({ closeMarkField + QStringLiteral(";CheckBox;True;False"),
        autoCOMarkField + QStringLiteral(";CheckBox;True;False") });
    Grid->SetColumnPicture(processedMarkField,
        [](const GridRow& row) { return ProcessedIcon(row.Value(processedMarkField).toInt()); });
    auto* popup = new QMenu(Grid);
    // The item starts without text; ShowAutoSelectCaption fills it once the constructor has read
    // the setting.
    AutoSelectItem = popup->addAction(QString(), this, [this] { guarded([this] { ToggleAutoSelect(); }); });
    AddGridPopupItems(*popup);
    Grid->SetPopupMenu(popup);
    layout->addWidget(Grid);

    auto* keys = new KeyPreview(this);
    keys->bind(
        Qt::Key_F3, [this] { CloseMdiChild(*this); }, KeyMoment::Release);
    keys->bind(Qt::Key_F1, [this] { ShowHelpContext(ColumnHelpContext(Grid->SelectedField())); });
}

void TPOClose::BuildLineGrid()
{
    pod.SetTableName(QStringLiteral("podetail"));
    // ShowOrderLines sets its range on this index, so the order number must stay its first field.
    pod.SetIndexFieldNames(QStringLiteral("ponumber"));
    pod.Open();
    PrepareOfferedLineFields(pod, EntryGrid::PODetail);
    CaptionHostCodeFields(pod);
    LineGrid = new TDBGrid(this);
    LineGrid->setObjectName(QStringLiteral("closePOdet"));
    LineGrid->SetDataSource(&lineSource_);
    LineGrid->SetLayoutKey(QStringLiteral("software\\quorvel\\po"), QStringLiteral("closePOdet"));
    LineGrid->SetReadOnly(true);
    auto* popup = new QMenu(LineGrid);
    AddGridPopupItems(*popup);
    LineGrid->SetPopupMenu(popup);
    LineGrid->setVisible(false);
    layout()->addWidget(LineGrid);
    if (!LineGrid->LoadLayout()) {
        // Only the company's default line columns show at first.
        for (int i = 0; i < pod.FieldCount(); ++i)
            pod.Fields(i).SetVisible(false);
        ApplyGridDefaults(pod, GridDefaultKeys(DataFolder, EntryGrid::PODetail));
        RebuildGridColumns(*this);
        SaveAndRebuildGridColumns(*this, UseAdvancedApproval);
    }
    // Installed only now because ShowOrderLines needs pod open. The direct call after it covers
    // the order that is already current, for which no scroll event will come.
    Orders.AfterScroll = [this](TDataSet&) { ShowOrderLines(); };
    ShowOrderLines();
}

void TPOClose::ExpandClick()
{
    const bool expand = !LineGrid->isVisible();
    // The line grid takes the list's width less the button's offset and 30 pixels: a list 800 wide
    // with the button at 300 gives 470. The lower limit of 0 keeps a narrow window from asking for
    // a negative width.
    if (expand)
        LineGrid->setFixedWidth(std::max(0, Grid->width() - ExpandButton->x() - 30));
    LineGrid->setVisible(expand);
    ExpandButton->setText(expand ? QStringLiteral("-") : QStringLiteral("+"));
}

void TPOClose::ShowOrderLines()
{
    const QString order = Orders.FieldByName(QStringLiteral("ponumber")).AsString();
    // The same order number as lower and upper bound leaves just that order's lines in pod.
    pod.SetRange({ order }, { order });
}

void TPOClose::SetFieldRules()
{
    // Each field first gets the refusal, then the two marks replace it with their own check. In
    // the reverse order the loop would overwrite the mark rules. The Processed field keeps the
    // refusal, which is why the run must set running_ before writing it.
    for (int i = 0; i < Orders.FieldCount(); ++i)
        Orders.Fields(i).OnValidate = [this](TField&) {
            if (!running_)
                throw Exception(orders::kCloseListEditRefusal);
        };
    TField& close = Orders.FieldByName(closeMarkField);
    close.SetDisplayLabel(closeMarkField);
    close.OnValidate = [this](TField& field) { MarkValidate(field, orders::kCloseRefusal); };
    close.OnChange = [this](TField& field) { MarkChange(field); };
    TField& autoCO = Orders.FieldByName(autoCOMarkField);
    autoCO.SetDisplayLabel(QStringLiteral("Auto CO"));
    autoCO.OnValidate = [this](TField& field) { MarkValidate(field, orders::kAutoCORefusal); };
    autoCO.OnChange = [this](TField& field) { MarkChange(field); };
}

void TPOClose::MarkValidate(TField& field, const QString& refusal)
{
    // Clearing a mark is not checked; only setting one can be refused.
    if (running_ || !field.AsBoolean())
        return;
    // Throwing from OnValidate keeps the new value out of the field, so OnChange and the pairing
    // do not follow.
    if (orders::HasPendingChangeOrder(QZDM->KQDATA, Orders.FieldByName(QStringLiteral("ponumber")).AsString(),
            Orders.FieldByName(QStringLiteral("lastvarno")).AsInteger()))
        throw Exception(refusal);
}

void TPOClose::MarkChange(TField& field)
{
    if (running_ || pairing_)
        return;
    // Writing the other mark below fires its OnChange, which comes back into this method; the flag
    // makes that inner call return at once. Its OnValidate still runs.
    const ScopedFlag pairing(pairing_);
    TField& close = Orders.FieldByName(closeMarkField);
    TField& autoCO = Orders.FieldByName(autoCOMarkField);
    const orders::CloseMarks marks { close.AsBoolean(), autoCO.AsBoolean() };
    // The field that fired decides which rule applies. The marks already hold the new value, and
    // only a mark the rule changed is written back.
    const orders::CloseMarks paired = &field == &close
        ? orders::SetCloseMark(marks, marks.close, autoSelect_)
        : orders::SetAutoCOMark(marks, marks.autoCO, autoSelect_);
    if (paired.close != marks.close)
        close.SetAsBoolean(paired.close);
    if (paired.autoCO != marks.autoCO)
        autoCO.SetAsBoolean(paired.autoCO);
}

void TPOClose::ToggleAutoSelect()
{
    // Marks already ticked stay as they are; the new setting counts from the next change of a
    // mark.
    autoSelect_ = !autoSelect_;
    orders::SaveAutoSelectSetting(autoSelect_);
    ShowAutoSelectCaption();
}

void TPOClose::ShowAutoSelectCaption()
{
    // The caption names what a click will do, not the present state: with the setting on it offers
    // to turn it off.
    AutoSelectItem->setText(autoSelect_ ? QStringLiteral("Don't automatically select Auto CO")
                                        : QStringLiteral("Automatically select Auto CO"));
}

// Columns other than the two marks share topic 6401 with the Help button.
int TPOClose::ColumnHelpContext(const QString& field)
{
    if (field.compare(closeMarkField, Qt::CaseInsensitive) == 0)
        return 6410;
    if (field.compare(autoCOMarkField, Qt::CaseInsensitive) == 0)
        return 6411;
    return 6401;
}

void TPOClose::CloseOrdersClick()
{
    // A mark just ticked may still be in an unposted edit; posting it first makes it part of the
    // run.
    if (Orders.State() == TDataSetState::dsEdit)
        Orders.Post();
    std::vector<orders::CloseRow> rows;
    for (Orders.First(); !Orders.Eof(); Orders.Next()) {
        const orders::CloseMarks marks { Orders.FieldByName(closeMarkField).AsBoolean(),
            Orders.FieldByName(autoCOMarkField).AsBoolean() };
        // Either mark is enough to include an order, so one marked only for Auto CO goes to the
        // run as well.
        if (marks.close || marks.autoCO)
            rows.push_back({ Orders.FieldByName(QStringLiteral("ponumber")).AsString(), marks,
                orders::CloseProcessed::None, {} });
    }
    double mincovalue = 0;
    {
        // The inner block ends the TableScope on POCtl before the run starts.
        const TableScope control(QZDM->POCtl);
        QZDM->POCtl.First();
        mincovalue = fieldaccess::number(QZDM->POCtl, "mincovalue");
    }
    orders::CloseRunCounts counts;
    {
        const HourglassCursor hourglass;
        counts = orders::RunCloseOrders(QZDM->KQDATA, rows, mincovalue, QDate::currentDate());
        // Lifts the edit refusal for the Processed field until the block ends, also when an
        // exception leaves it.
        const ScopedFlag running(running_);
        for (const orders::CloseRow& row : rows) {
            // An order no longer found in the list is passed over; its result still counts in the
            // message.
            if (!Orders.Locate(QStringLiteral("ponumber"), row.order, {}))
                continue;
            Orders.Edit();
            Orders.FieldByName(processedMarkField).SetAsInteger(row.processed);
            Orders.Post();
        }
    }
    dialogs().information(orders::CloseRunMessage(counts));
    // Closing the window means that another run starts from a newly loaded list.
    CloseMdiChild(*this);
}
