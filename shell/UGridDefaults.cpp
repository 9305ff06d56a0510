/*
 * Edits which columns an entry grid shows by default, one grid at a time. LoadGridDefaults turns
 * the grid's offered columns and the ini file into entries_, and showEntries draws them as check
 * boxes. A tick goes into entries_ through itemChanged and reaches the file with the next
 * SaveGridDefaults, which a change of grid also triggers.
 */
#include "shell/UGridDefaults.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

#include "platform/settings/IniFile.h"

TGridDefaultsPage::TGridDefaultsPage(
    const QString& dataFolder, const GridLabelTerms& terms, const GridHostFeatures& features, QWidget* parent)
    : QWidget(parent)
    , EntryGridList(new QListWidget(this))
    , ColumnList(new QListWidget(this))
    , fileName_(GridDefaultsFileName(dataFolder))
    , terms_(terms)
    , features_(features)
{
    setObjectName(QStringLiteral("GridDefaults"));
    EntryGridList->setObjectName(QStringLiteral("EntryGrids"));
    ColumnList->setObjectName(QStringLiteral("GridColumns"));
    for (const EntryGridInfo& grid : EntryGrids())
        EntryGridList->addItem(grid.listEntry);
    EntryGridList->setCurrentRow(0);
    // Connected after row 0 is selected: an earlier signal would save entries_ while it is still
    // empty.
    connect(EntryGridList, &QListWidget::currentRowChanged, this, [this] {
        SaveGridDefaults();
        LoadGridDefaults();
    });
    connect(ColumnList, &QListWidget::itemChanged, this, &TGridDefaultsPage::itemChanged);
    auto* grids = new QGroupBox(QStringLiteral("Entry Grids"), this);
    (new QVBoxLayout(grids))->addWidget(EntryGridList);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(grids);
    layout->addWidget(ColumnList, 1);
    LoadGridDefaults();
}

EntryGrid TGridDefaultsPage::SelectedGrid() const
{
    // The row is cast straight to EntryGrid, so EntryGrids() must list the grids in enum order.
    // With nothing selected, row -1 becomes 0.
    return EntryGrid(std::max(0, EntryGridList->currentRow()));
}

void TGridDefaultsPage::LoadGridDefaults()
{
    loadedGrid_ = SelectedGrid();
    std::vector<OfferedColumn> columns = OfferedColumns(loadedGrid_);
    LabelOfferedColumns(columns, loadedGrid_, terms_);
    WithdrawMissingFeatures(columns, features_);
    entries_ = GridDefaultsEntries(TIniFile(fileName_), loadedGrid_, columns);
    showEntries();
}

// Saves under loadedGrid_, not SelectedGrid(): when the row changes, the selection is already the
// new grid while entries_ still holds the old one's ticks.
void TGridDefaultsPage::SaveGridDefaults()
{
    TIniFile ini(fileName_);
    ::SaveGridDefaults(ini, loadedGrid_, entries_);
}

void TGridDefaultsPage::showEntries()
{
    showing_ = true;
    ColumnList->clear();
    for (const GridDefaultsEntry& entry : entries_) {
        auto* item = new QListWidgetItem(entry.label, ColumnList);
        item->setFlags(entry.enabled ? (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable)
                                     : Qt::ItemIsUserCheckable);
        item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
    }
    showing_ = false;
}

void TGridDefaultsPage::itemChanged(QListWidgetItem* item)
{
    if (showing_)
        return;
    TickGridDefault(entries_, ColumnList->row(item), item->checkState() == Qt::Checked, terms_);
    // The boxes are set again from entries_, whatever TickGridDefault left there; showing_ stops
    // each setCheckState from re-entering this handler.
    showing_ = true;
    for (int row = 0; row < ColumnList->count(); ++row)
        ColumnList->item(row)->setCheckState(
            entries_[std::size_t(row)].checked ? Qt::Checked : Qt::Unchecked);
    showing_ = false;
}
