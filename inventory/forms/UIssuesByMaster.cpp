/*
 * Shows master records in a tree and issue transactions in a grid, both fed by data_, with the
 * window kind deciding the columns and the tree's levels. The constructor opens the data before
 * building the grid and its columns, then joins the MDI area if there is one. Search, filter and
 * typed keys all pass through data_, and a filter is taken off the master when the window closes.
 */
#include "inventory/forms/UIssuesByMaster.h"

#include <QCloseEvent>
#include <QMdiArea>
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

namespace {

const QString inventoryLayouts = QStringLiteral("Software\\Quorvel\\Inv");

}

TIssuesByMaster::TIssuesByMaster(inventory::IssuesByMaster window, TDataSet& master, const QString& caption,
    const QString& section, int helpContext, QWidget* parent)
    : QWidget(parent)
    , RunDialog([](QDialog& dialog) { return dialog.exec(); })
    , data_(window, master, QZDM->KQDATA)
{
    setObjectName(section);
    setWindowTitle(caption);
    // The window deletes itself on closing, so it must be created with new and not be used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(700, 420);

    auto* layout = new QVBoxLayout(this);
    AddListToolBar(
        *this, *layout, data_.Master, [this] { SearchClick(); }, [this] { FilterClick(); }, helpContext);

    Tree = new TDBTreeView(this);
    data_.Open();
    TransGrid = NewInquiryGrid(this, data_.dsICTrans, section);
    // The caller's section is also the object name and the layout key, so windows with the same
    // section share one stored layout.
    TransGrid->SetLayoutKey(inventoryLayouts, section);
    AddTreeAndGrids(*this, *layout, Tree, TransGrid, [this] { FinishClick(); });
    InquiryPopup(*TransGrid, {});
    PrepareColumns();

    const bool equipment = window == inventory::IssuesByMaster::Equipment;
    Tree->Images = InquiryTreeImages();
    // The kind is captured by value because the handler outlives the constructor.
    Tree->OnCalcNodeAttributes = [equipment](TreeNodeAttributes& node) {
        node.imageIndex = node.level == 0 ? (equipment ? 6 : 0) : 4;
    };
    std::vector<TreeLevel> levels { { &data_.dsMaster, { data_.CodeField(), data_.DescriptionField() },
        QStringLiteral(" - ") } };
    // Equipment has a second tree level with its issued items. A master node reads like "P10 -
    // Crane", while an item node joins code and description with a blank.
    if (equipment)
        levels.push_back({ &data_.dsICTrans, { QStringLiteral("itemcode"), QStringLiteral("ItemDesc") },
            QStringLiteral(" ") });
    Tree->SetLevels(std::move(levels));
    // Keys pressed in the tree reach eventFilter through this.
    Tree->installEventFilter(this);
    if (QMdiArea* area = MdiAreaOf(parent))
        AddMdiChild(*area, this);
    RestoreFormPlacement(*this);
}

TIssuesByMaster::~TIssuesByMaster()
{
    guarded([this] { SaveFormPlacement(*this); });
}

void TIssuesByMaster::PrepareColumns()
{
    TtbTable& rows = data_.ICTrans;
    DescribeColumns(rows, inventory::IssuesColumns(data_.Window()));
    CaptionHostCodeFields(rows);
    WithdrawHostColumns(rows, {}, data_.Window() == inventory::IssuesByMaster::Job);
    MaskStockAccountFields(rows);
    CaptionItemCodeField(rows, ItemCodeWidth::Company);
    const QStringList firstUse { QStringLiteral("itemcode"), QStringLiteral("cost"), QStringLiteral("quantity"),
        QStringLiteral("date") };
    // On first use the four columns are selected and stored at once. Later the saved layout is
    // loaded, with the same four handed over as the alternative.
    if (!TRegistry().KeyExists(TransGrid->LayoutKey())) {
        TransGrid->SetSelected(ColumnLines(rows, firstUse));
        TransGrid->SaveLayout();
    } else {
        LoadLayoutOr(*TransGrid, rows, firstUse);
    }
    ShowExtraWithJob(*TransGrid, rows);
}

void TIssuesByMaster::SearchClick()
{
    // Field name and shown title, separated by a tab, are the same text here.
    const QStringList fields { data_.CodeField() + u'\t' + data_.CodeField(),
        data_.DescriptionField() + u'\t' + data_.DescriptionField() };
    TFieldValueDialog look(QStringLiteral("Locate Field Value"), fields, data_.CodeField(), this);
    if (RunDialog(look) != QDialog::Accepted)
        return;
    data_.LocateMaster(look.Field(), look.Value());
}

void TIssuesByMaster::FilterClick()
{
    const QStringList fields { data_.CodeField() + u'\t' + data_.CodeField(),
        data_.DescriptionField() + u'\t' + data_.DescriptionField() };
    TFieldValueDialog filter(QStringLiteral("Filter Records"), fields, data_.CodeField(), this);
    if (RunDialog(filter) != QDialog::Accepted)
        return;
    data_.FilterMaster(filter.Field(), filter.Value());
    // The nodes were built from the rows before filtering, so the tree is built anew.
    Tree->Rebuild();
}

bool TIssuesByMaster::TypeSearchKey(QChar key) { return data_.TypeSearchKey(key, CodeMasks.JobCodeLength); }

void TIssuesByMaster::FinishClick() { CloseMdiChild(*this); }

void TIssuesByMaster::closeEvent(QCloseEvent* event)
{
    // closedDown_ makes the clean-up run once even if several close events arrive. The master
    // dataset belongs to the caller, and a filter left on it would outlast this window.
    closeOnce(event, closedDown_, [this] { data_.RemoveMasterFilter(); });
}

bool TIssuesByMaster::eventFilter(QObject* watched, QEvent* event)
{
    // A key taken by the text search is reported as handled and does not reach the tree; other
    // events continue as usual.
    if (FeedTextSearchKey(
            *event, [this] { data_.ClearSearch(); }, [this](QChar key) { TypeSearchKey(key); },
            [this] { return data_.SearchText(); }))
        return true;
    return QWidget::eventFilter(watched, event);
}
