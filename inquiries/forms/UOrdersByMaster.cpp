/*
 * Shows purchase orders grouped under a master record, as a tree beside a stack of two grids, one
 * for order lines and one for change-order lines. The window kind held by data_ decides the tree's
 * levels, texts and pictures and the columns offered. Selecting a node brings the matching grid to
 * the front; searching moves within the master records, while filtering changes which of them
 * exist and so rebuilds the tree. The master dataset is handed in by the caller, so the filter set
 * on it is taken off again when the window closes.
 */
#include "inquiries/forms/UOrdersByMaster.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "data/GridCaptions.h"
#include "data/UQZDM.h"
#include "data/forms/FormPlacement.h"
#include "data/host/KQGlobals.h"
#include "inquiries/InquiryColumns.h"
#include "inquiries/forms/InquiryGrids.h"
#include "inquiries/forms/UFieldValueDialog.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBTreeView.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/RecordView.h"

namespace {

const QStringList masterLineTaxFields = { QStringLiteral("taxgroup"), QStringLiteral("taxamount") };

}

// QZDM must exist before this window is made, as its KQDATA is used at once. RunDialog starts as a
// plain exec; the search, filter and record dialogs go through it, so another function put there
// can answer them.
TOrdersByMaster::TOrdersByMaster(OrdersByMaster window, TDataSet& master, const QString& caption,
    const QString& name, int helpContext, QWidget* parent)
    : QWidget(parent)
    , RunDialog([](QDialog& dialog) { return dialog.exec(); })
    , data_(window, master, QZDM->KQDATA)
{
    setObjectName(name);
    setWindowTitle(caption);
    // The window deletes itself once closed, so a caller must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(670, 420);

    auto* layout = new QVBoxLayout(this);
    Tools = AddListToolBar(
        *this, *layout, data_.Master, [this] { SearchClick(); }, [this] { FilterClick(); }, helpContext);

    Tree = new TDBTreeView(this);
    Grids = new QStackedWidget(this);
    AddTreeAndGrids(*this, *layout, Tree, Grids, [this] { FinishClick(); });

    data_.Open();
    // The window's name leads the grid's name: a window named "X" gets "XPODetailGrid", which
    // keeps the grids of differently named windows apart.
    PODetailGrid = NewInquiryGrid(this, data_.dsPODetail, name + QStringLiteral("PODetailGrid"));
    POVDGrid = NewInquiryGrid(this, data_.dsPOVarDet, name + QStringLiteral("POVDGrid"));
    Grids->addWidget(PODetailGrid);
    Grids->addWidget(POVDGrid);
    SetCodeCellColors(*PODetailGrid, false);
    PODetailGrid->Model().SetRichTextColumn(QStringLiteral("description"), true);
    PODetailGrid->OnIndicatorClick = [this] { guarded([this] { RecordViewClick(); }); };
    InquiryPopup(*PODetailGrid, { { QStringLiteral("Reset Columns"), [this] { ResetColumnsClick(); } } });
    InquiryPopup(*POVDGrid, {});
    PrepareColumns();
    Tree->Images = InquiryTreeImages();
    Tree->OnChange = [this](int level) { guarded([this, level] { TreeChange(level); }); };
    // Key presses in the tree reach eventFilter first, which turns typing into a search.
    Tree->installEventFilter(this);
    BuildTree();
    // With a parent inside an MDI area the window becomes one of its children; otherwise it stays
    // an ordinary widget.
    if (QMdiArea* area = MdiAreaOf(parent))
        AddMdiChild(*area, this);
    // Comes last, so that a restored placement is applied over the 670 by 420 set above.
    RestoreFormPlacement(*this);
}

TOrdersByMaster::~TOrdersByMaster()
{
    // An exception leaving a destructor would end the program, so saving the placement is guarded.
    guarded([this] { SaveFormPlacement(*this); });
}

void TOrdersByMaster::PrepareColumns()
{
    const OrdersByMaster window = data_.Window();
    DescribeColumns(data_.PODetail, MasterLineColumns(window));
    DescribeColumns(data_.POVarDet, MasterChangeLineColumns(window));
    WithdrawHostColumns(data_.PODetail, masterLineTaxFields, window != OrdersByMaster::Equipment);
    WithdrawHostColumns(data_.POVarDet, masterLineTaxFields);
    SetLineEditMasks(data_.PODetail);
    // The key of the order-line grid stands for both grids. When it is absent, both receive their
    // starting columns and both layouts are saved, so later openings take the loading path below.
    if (!TRegistry().KeyExists(PODetailGrid->LayoutKey())) {
        PODetailGrid->SetSelected(ColumnLines(data_.PODetail,
            { QStringLiteral("revextendedvalue"), QStringLiteral("itemcode"), QStringLiteral("revqtyordered"),
                QStringLiteral("unitrate"), QStringLiteral("description"), QStringLiteral("job"),
                QStringLiteral("extra"), QStringLiteral("costcode"), QStringLiteral("category"),
                QStringLiteral("glaccount"), QStringLiteral("SupName") }));
        POVDGrid->SetSelected(ColumnLines(data_.POVarDet,
            { QStringLiteral("extendedvalue"), QStringLiteral("OriginalQty"), QStringLiteral("OriginalValue"),
                QStringLiteral("qtyordered") }));
        PODetailGrid->SaveLayout();
        POVDGrid->SaveLayout();
        return;
    }
    LoadLayoutOr(*PODetailGrid, data_.PODetail, { QStringLiteral("revextendedvalue") });
    LoadLayoutOr(*POVDGrid, data_.POVarDet, { QStringLiteral("extendedvalue") });
}

void TOrdersByMaster::BuildTree()
{
    const OrdersByMaster window = data_.Window();
    Tree->OnCalcNodeAttributes = [this, window](TreeNodeAttributes& node) {
        // The equipment window uses picture 6 for a master node whether open or closed; the others
        // use 2 when open and 0 when closed. Order nodes get 4 and the level below them 5.
        if (node.level == 0)
            node.imageIndex = window == OrdersByMaster::Equipment ? 6 : (node.expanded ? 2 : 0);
        else
            node.imageIndex = node.level == 1 ? 4 : 5;
        // The equipment tree replaces the plain number: a povarno of "3 " is shown as " CO ID 3".
        if (node.level == 2 && window == OrdersByMaster::Equipment)
            node.text = QStringLiteral(" CO ID ") + node.values.Text(QStringLiteral("povarno")).trimmed();
        // Working out a change-order node brings the change-order lines to
        // the front, as selecting one does.
        if (node.level == 2 && window != OrdersByMaster::Vendor)
            Grids->setCurrentWidget(POVDGrid);
    };
    const bool vendor = window == OrdersByMaster::Vendor;
    // The gap between code and description is one space for vendors, three in line mode and four
    // otherwise.
    const QString masterGap = vendor ? QStringLiteral(" ") : data_.LineMode() ? QStringLiteral("   ") : QStringLiteral("    ");
    std::vector<TreeLevel> levels { { &data_.dsMaster, { data_.CodeField(), data_.DescriptionField() }, masterGap } };
    // In a tree of lines, level 1 holds order lines and level 2 their change-order lines;
    // otherwise the levels hold order headers and change orders. Both shapes have three levels, so
    // the level numbers tested for pictures and texts fit either.
    if (data_.TreeOfLines()) {
        QStringList lineFields = { QStringLiteral("ponumber") };
        if (window == OrdersByMaster::Equipment)
            lineFields << QStringLiteral("SupName");
        levels.push_back({ &data_.dsPODetail, lineFields, QStringLiteral("    ") });
        levels.push_back({ &data_.dsPOVarDet, { QStringLiteral("povarno") } });
    } else {
        // Vendor trees show the order's description beside its number, since the supplier is
        // already the master above it; the other windows show the supplier's name.
        levels.push_back({ &data_.dsPOHeader,
            { QStringLiteral("ponumber"), vendor ? QStringLiteral("podesc") : QStringLiteral("supname") },
            vendor ? QStringLiteral(" ") : QStringLiteral("    ") });
        levels.push_back({ &data_.dsPOVar, { QStringLiteral("povarno"), QStringLiteral("vardesc") },
            vendor ? QStringLiteral(" ") : QStringLiteral("  ") });
    }
    Tree->SetLevels(std::move(levels));
}

void TOrdersByMaster::TreeChange(int level)
{
    // Only the front page changes here; neither dataset is touched.
    const bool change = IsChangeLevel(level);
    Grids->setCurrentWidget(change ? POVDGrid : PODetailGrid);
}

void TOrdersByMaster::SearchClick()
{
    const TDataSet& master = data_.Master;
    QStringList fields;
    // A field the master dataset does not have is left out, so it cannot be chosen. Each entry is
    // the name twice with a tab between, as in "job", tab, "job".
    for (const QString& name : { data_.CodeField(), data_.DescriptionField() })
        if (master.FindField(name))
            fields << name + u'\t' + name;
    TFieldValueDialog look(QStringLiteral("Locate Field Value"), fields, data_.CodeField(), this);
    // A cancelled dialog leaves the current master record where it is.
    if (RunDialog(look) != QDialog::Accepted)
        return;
    data_.LocateMaster(look.Field(), look.Value());
}

void TOrdersByMaster::FilterClick()
{
    QStringList fields;
    for (const QString& name : { data_.CodeField(), data_.DescriptionField() })
        fields << name + u'\t' + name;
    const QString defaultField
        = data_.Window() == OrdersByMaster::Equipment ? QStringLiteral("EQUIP") : QStringLiteral("JOB");
    TFieldValueDialog filter(QStringLiteral("Filter Records"), fields, defaultField, this);
    if (RunDialog(filter) != QDialog::Accepted)
        return;
    data_.FilterMaster(filter.Field(), filter.Value());
    // The set of master records has changed, so the existing nodes no longer fit; SearchClick only
    // moves to a record and needs no rebuild.
    Tree->Rebuild();
}

bool TOrdersByMaster::TypeSearchKey(QChar key) { return data_.TypeSearchKey(key, CodeMasks.JobCodeLength); }

void TOrdersByMaster::RecordViewClick()
{
    // Without an open dataset that has at least one record there is nothing to show.
    if (!data_.PODetail.Active() || data_.PODetail.IsEmpty())
        return;
    // Given the grid's present columns, so the record view follows the user's own layout.
    TRecordView view(data_.PODetail, PODetailGrid->Columns(), this);
    RunDialog(view);
}

void TOrdersByMaster::ResetColumnsClick()
{
    // Resets the order-line grid alone, with the extended value first and the offered fields after
    // it. PrepareColumns takes a missing key for a first opening and would reset the change-order
    // grid too, so the layout is saved again below at once.
    TRegistry().DeleteKey(PODetailGrid->LayoutKey());
    PODetailGrid->SetSelected(ColumnLines(data_.PODetail, QStringList { QStringLiteral("revextendedvalue") } + OfferedFields(data_.PODetail)));
    SetLineEditMasks(data_.PODetail);
    PODetailGrid->SaveLayout();
}

void TOrdersByMaster::FinishClick() { CloseMdiChild(*this); }

void TOrdersByMaster::closeEvent(QCloseEvent* event)
{
    // The closedDown_ flag keeps the clean-up to one run, even if a close event comes more than
    // once.
    closeOnce(event, closedDown_, [this] { data_.RemoveMasterFilter(); });
}

bool TOrdersByMaster::eventFilter(QObject* watched, QEvent* event)
{
    // Clearing, adding a character and reading the search text are passed in separately because
    // the text itself is kept in data_. A key used for the search stops here; other events go on
    // to the tree.
    if (FeedTextSearchKey(
            *event, [this] { data_.ClearSearch(); }, [this](QChar key) { TypeSearchKey(key); },
            [this] { return data_.SearchText(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}
