/*
 * Shows a chain of data sets as a tree, one data set per level. Top-level records are read in
 * chunks as the user scrolls, and children when their node is first expanded; nodes_ keeps each
 * item's row, level and loaded flag. Selecting a node moves the data sets along its path to the
 * node's records, and followTopRecord works the other way, from the top data set to the tree.
 * building_ is set while items are added or cleared, so that those changes are not taken for the
 * user's.
 */
#include "platform/ui/DBTreeView.h"

#include <algorithm>

#include <QScrollBar>
#include <QStyle>

#include "platform/db/DataSource.h"
#include "platform/ui/DataSetLink.h"
#include "platform/ui/DataSetPeek.h"

namespace {

constexpr int readChunk = 500;

}

TDBTreeView::TDBTreeView(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Children are loaded first, because applyAttributes decides on the expand indicator by
        // their count.
        expandNode(item);
        applyAttributes(item);
    });
    connect(
        this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { applyAttributes(item); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current && !building_)
            selectNode(current);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= verticalScrollBar()->maximum())
            ReadMore();
    });
}

TDBTreeView::~TDBTreeView() = default;

QSize TDBTreeView::minimumSizeHint() const
{
    constexpr int widest = 480;
    constexpr int textPadding = 12;
    int text = 0;
    for (int i = 0; i < topLevelItemCount(); ++i)
        text = std::max(text, fontMetrics().horizontalAdvance(topLevelItem(i)->text(0)));
    // The node's branch, a level below it, its picture, and the frame with the scroll bar.
    const int icon = iconSize().isValid() ? iconSize().width() : style()->pixelMetric(QStyle::PM_SmallIconSize);
    const int around = 2 * indentation() + icon + textPadding + 2 * frameWidth()
        + verticalScrollBar()->sizeHint().width();
    // With a text of 200 pixels, indentation 20, icon 16, frame 1 and scroll bar 14, the width is
    // 200 + 84 = 284; a text of 450 would need 534 and is held to 480.
    return QTreeWidget::minimumSizeHint().expandedTo(QSize(std::min(widest, text + around), 0));
}

void TDBTreeView::SetLevels(std::vector<TreeLevel> levels)
{
    levels_ = std::move(levels);
    topLink_.reset();
    if (!levels_.empty() && levels_.front().source) {
        topLink_ = std::make_unique<DataSetLink>();
        topLink_->OnDataSetChange = [this] { followTopRecord(); };
        topLink_->SetDataSource(levels_.front().source);
    }
    Rebuild();
}

void TDBTreeView::followTopRecord()
{
    // Peeking steps through records, which must not drag the selection along.
    if (building_ || PeekInProgress())
        return;
    TDataSet* dataSet = dataSetOf(0);
    if (!dataSet || dataSet->State() != TDataSetState::dsBrowse || dataSet->IsEmpty())
        return;
    const auto record = dataSet->GetBookmark().recordId;
    QTreeWidgetItem* top = currentItem();
    while (top && top->parent())
        top = top->parent();
    // Keeps a selected child selected while its top record stays current, and ends the round trip
    // when selectNode itself moved the data set.
    if (top && nodes_.at(top).values.Bookmark.recordId == record)
        return;
    for (int at = 0;; ++at) {
        // May read the whole top level in search of the record. ReadMore returns true only if it
        // added rows, so topLevelItem(at) exists afterwards.
        if (at == topLevelItemCount() && !ReadMore())
            return;
        QTreeWidgetItem* item = topLevelItem(at);
        if (nodes_.at(item).values.Bookmark.recordId == record) {
            // This runs selectNode, which finds the top data set already in place and still calls
            // OnChange.
            setCurrentItem(item);
            scrollToItem(item);
            return;
        }
    }
}

TDataSet* TDBTreeView::dataSetOf(int level) const
{
    if (level < 0 || level >= int(levels_.size()) || !levels_[std::size_t(level)].source)
        return nullptr;
    TDataSet* dataSet = levels_[std::size_t(level)].source->DataSet();
    return dataSet && dataSet->Active() ? dataSet : nullptr;
}

// Gives -1 for an unknown or null item, hence also when nothing is selected.
int TDBTreeView::levelOf(const QTreeWidgetItem* item) const
{
    const auto found = nodes_.find(item);
    return found == nodes_.end() ? -1 : found->second.level;
}

int TDBTreeView::SelectedLevel() const { return levelOf(currentItem()); }

void TDBTreeView::Rebuild()
{
    building_ = true;
    clear();
    nodes_.clear();
    topRead_ = addNodes(nullptr, 0, 0, ChunkSize);
    // A short read means the end was reached. If the count is an exact multiple of ChunkSize, one
    // more read returning 0 settles it.
    topComplete_ = topRead_ < ChunkSize;
    building_ = false;
}

bool TDBTreeView::ReadMore()
{
    if (topComplete_)
        return false;
    building_ = true;
    const int read = addNodes(nullptr, 0, topRead_, ChunkSize);
    building_ = false;
    topRead_ += read;
    topComplete_ = read < ChunkSize;
    return read > 0;
}

// A negative count reads to the end. Returns the number of rows added, which is 0 if the level has
// no active data set.
int TDBTreeView::addNodes(QTreeWidgetItem* parent, int level, int first, int count)
{
    TDataSet* dataSet = dataSetOf(level);
    if (!dataSet)
        return 0;
    const TreeLevel& spec = levels_[std::size_t(level)];
    std::vector<GridRow> rows;
    for (int at = first; count < 0 || at < first + count; at += readChunk) {
        // A count of 1200 from 0 is read as 500, 500 and 200.
        const int wanted = count < 0 ? readChunk : std::min(readChunk, first + count - at);
        const int read
            = PeekRecords(*dataSet, at, wanted, [&](int) { rows.push_back(ReadGridRow(*dataSet)); });
        if (read < wanted)
            break;
    }
    // Items are made only after all reading is done, so OnCalcNodeAttributes never runs in the
    // middle of a peek made here.
    for (GridRow& row : rows) {
        QStringList texts;
        for (const QString& field : spec.displayFields)
            texts << row.Text(field).trimmed();
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, texts.join(spec.separator));
        // The entry must exist before applyAttributes, which looks the item up with at().
        nodes_[item] = { std::move(row), level, false };
        applyAttributes(item);
    }
    return int(rows.size());
}

void TDBTreeView::applyAttributes(QTreeWidgetItem* item)
{
    Node& node = nodes_.at(item);
    // The text offered is the one now shown, including earlier changes by the callback. A callback
    // that appends to it would append again on each expand or collapse.
    TreeNodeAttributes attributes { node.level, node.values, item->isExpanded(), -1, true, item->text(0) };
    if (OnCalcNodeAttributes)
        OnCalcNodeAttributes(attributes);
    item->setText(0, attributes.text);
    item->setIcon(0, attributes.imageIndex >= 0 ? Images.value(attributes.imageIndex) : QIcon());
    // An unloaded node shows the indicator without knowing whether it has children; it disappears
    // if expanding finds none. With two levels, nodes of level 1 never show it.
    const bool canHaveChildren = attributes.hasChildren && node.level + 1 < int(levels_.size());
    item->setChildIndicatorPolicy(canHaveChildren && (!node.loaded || item->childCount() > 0)
            ? QTreeWidgetItem::ShowIndicator
            : QTreeWidgetItem::DontShowIndicator);
}

// Goes from the top ancestor down, since moving an outer record can change what the inner data
// sets hold.
void TDBTreeView::positionOn(QTreeWidgetItem* item)
{
    std::vector<QTreeWidgetItem*> chain;
    for (QTreeWidgetItem* at = item; at; at = at->parent())
        chain.insert(chain.begin(), at);
    for (QTreeWidgetItem* at : chain) {
        // A data set already on the record is left alone, which avoids a needless move and its
        // change notices.
        const Node& node = nodes_.at(at);
        if (TDataSet* dataSet = dataSetOf(node.level))
            if (dataSet->GetBookmark().recordId != node.values.Bookmark.recordId)
                dataSet->GotoBookmark(node.values.Bookmark);
    }
}

void TDBTreeView::expandNode(QTreeWidgetItem* item)
{
    Node& node = nodes_.at(item);
    if (node.loaded)
        return;
    // Set before reading, so a node without records is not read again at every expansion.
    node.loaded = true;
    // The next level is read in full as this node's children, so its data set must first follow
    // the node's own record.
    positionOn(item);
    building_ = true;
    addNodes(item, node.level + 1);
    building_ = false;
}

void TDBTreeView::selectNode(QTreeWidgetItem* item)
{
    // The data sets are in place before OnChange, so the callback can read the selected records
    // from them.
    positionOn(item);
    if (OnChange)
        OnChange(levelOf(item));
}
