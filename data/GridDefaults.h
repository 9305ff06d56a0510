#pragma once
// Default grid columns. Each of eight entry grids offers optional columns:
// the fields of its data set with a tag above 0, its column group
// (LineColumnGroup below). The lists here are the one offer of each grid.
// Which of them a grid shows when it has no saved layout of its own ("Reset
// Columns" too) is kept company-wide in PO.ini in the data folder: one
// section per grid, one key per shown column, key = field name, value = the
// column's label when it was written. A missing file or section shows none
// of the offered columns.
//
// The settings editor's "Grid Defaults" page writes the file (a check list
// per grid whose entries are matched by label, GridDefaultsEntries); the
// grids read it by field name (ApplyGridDefaults).

#include <vector>

#include <QString>
#include <QStringList>

class TDataSet;
class TIniFile;

// The column groups, a field's tag, which a grid shows and hides as one: 0
// never offered, 1 alone, 2 the job codes (job, extra, cost code,
// category), 3 the equipment codes (equipment, equipment cost code, work
// order), 4 the item and location, 5 the requisition's item group.
namespace LineColumnGroup {
inline constexpr int NotOffered = 0;
inline constexpr int EquipmentCodes = 3;
}

enum class EntryGrid {
    PODetail,
    POVarDetail,
    PORecDetail,
    RecAddons,
    RecTrans,
    APInTrans,
    RADetail,
    ReqDetail,
};

struct EntryGridInfo {
    EntryGrid grid;
    QString listEntry; // the entry of the "Entry Grids" list
    QString table; // the file behind the grid
    QString sectionWritten; // the section the settings editor writes
    QString sectionRead; // the section the grid reads (sections compare without case)
};

// The eight grids in list order, "Purchase Order Entry" first.
const std::vector<EntryGridInfo>& EntryGrids();
const EntryGridInfo& EntryGridInfoOf(EntryGrid grid);

// DataFolder + "PO.ini" (dataFolder ends with a separator).
QString GridDefaultsFileName(const QString& dataFolder);

// An offered column: field name, label, tag (1-5).
struct OfferedColumn {
    QString fieldName;
    QString label;
    int tag = 1;
};

// The offered columns of grid in field order, with their design labels (the
// field name, unless the design gives another).
std::vector<OfferedColumn> OfferedColumns(EntryGrid grid);

// Gives the fields of dataSet that grid offers their tag (fields it lacks
// are skipped); the other fields keep theirs.
void SetOfferedColumnTags(TDataSet& dataSet, EntryGrid grid);

// The words the column labels take from the host and from the company's
// custom descriptions.
struct GridLabelTerms {
    QString job, extra, costCode, category, equipment, eqCostCode; // host terms
    QString itemCode; // SYSDESC itemcoden
    QString retainage; // SYSDESC retainagen
    QString detailUser[4]; // SYSDESC podetusr1 .. podetusr4
    int itemCodeWidth = 0; // SYSDESC itemcodes; 0 keeps the field's width
};

// The host features whose columns are withdrawn from the offer when missing.
struct GridHostFeatures {
    bool taxInterface = true;
    bool extras = true;
    bool standardCategories = true;
    bool jobCost = true;
    bool equipment = true;
};

// Relabels the columns of grid: job, extra, costcode, category, equipment take
// the host terms, equipcostcode "EQ " + the equipment cost-code term; in the
// order, change-order, receiving, add-on, confirm-receipt and invoice-detail
// grids the account (glaccount, addchgaccount) becomes "Account" and itemcode
// the item caption; in the first three also retentioncode the retainage
// caption + " Code" and s1, s2, m1, i1 the detail-user captions.
void LabelOfferedColumns(std::vector<OfferedColumn>& columns, EntryGrid grid, const GridLabelTerms& terms);

// Drops the columns of features the host lacks (tax columns without the tax
// interface, extra without extras, category without standard categories, the
// job group without job cost, the equipment group without equipment).
void WithdrawMissingFeatures(std::vector<OfferedColumn>& columns, const GridHostFeatures& features);

// One entry of the page's check list.
struct GridDefaultsEntry {
    QString fieldName;
    QString label;
    bool enabled
        = true; // followers (extra, costcode, category, equipcostcode, location) are ticked for the user
    bool checked = false;
};

// The check list of a grid (LoadGridDefaults): one entry per column in order;
// an entry is ticked when its label equals a value of the grid's section of
// ini (labels are compared, so columns saved under old host terms are not
// ticked).
std::vector<GridDefaultsEntry> GridDefaultsEntries(
    const TIniFile& ini, EntryGrid grid, const std::vector<OfferedColumn>& columns);

// Ticks or unticks entries[index] and its followers: the job-term entry
// takes extra, costcode and category with it; the equipment-term entry
// equipcostcode; an entry labelled "item" or "item code" (any case) location.
void TickGridDefault(
    std::vector<GridDefaultsEntry>& entries, int index, bool checked, const GridLabelTerms& terms);

// SaveGridDefaults: erases the grid's section, then writes key = field name,
// value = label for each ticked entry in order. Other sections stay. Throws
// Exception when the file cannot be written.
void SaveGridDefaults(TIniFile& ini, EntryGrid grid, const std::vector<GridDefaultsEntry>& entries);

// The keys of the grid's section of ini, in file order.
QStringList GridDefaultKeys(const TIniFile& ini, EntryGrid grid);
// The same of the company's PO.ini in dataFolder, which ends with a
// separator (the file's name found without regard to case); empty when the
// file is missing.
QStringList GridDefaultKeys(const QString& dataFolder, EntryGrid grid);

// Applies the defaults to the grid's data set: every field with a tag above
// 0 is hidden, then each key naming such a field shows it. Keys naming no
// field (left by an older version of a grid) are ignored; fields with tag 0
// keep the visibility of the grid's own design. The caller then rebuilds the
// grid's columns from the visible fields (RebuildGridColumns).
void ApplyGridDefaults(TDataSet& dataSet, const QStringList& keys);
