// Default grid columns: the settings page's check list written to PO.ini and
// the grids applying it.

#include <gtest/gtest.h>

#include "data/GridDefaults.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/settings/IniFile.h"
#include "tests/support/TestSupport.h"

namespace {

// Several terms differ from the field names, such as "Phase" for extra and "Plant" for equipment,
// so a label shows whether it came from the host's terms.
GridLabelTerms hostTerms()
{
    GridLabelTerms terms;
    terms.job = QStringLiteral("Job");
    terms.extra = QStringLiteral("Phase");
    terms.costCode = QStringLiteral("Cost Code");
    terms.category = QStringLiteral("Category");
    terms.equipment = QStringLiteral("Plant");
    terms.eqCostCode = QStringLiteral("Cost Class");
    terms.itemCode = QStringLiteral("Item Code");
    terms.retainage = QStringLiteral("Retainage");
    for (int n = 0; n < 4; ++n)
        terms.detailUser[n] = QStringLiteral("PO Detail%1").arg(n + 1);
    return terms;
}

// The grid is passed to both calls because labelling depends on it too: the same terms leave some
// requisition labels unchanged.
std::vector<OfferedColumn> labelled(EntryGrid grid, const GridLabelTerms& terms)
{
    std::vector<OfferedColumn> columns = OfferedColumns(grid);
    LabelOfferedColumns(columns, grid, terms);
    return columns;
}

// Gives -1 for a field without an entry. Cast to size_t, that is far out of range, so entries.at()
// throws instead of reading another entry.
int indexOf(const std::vector<GridDefaultsEntry>& entries, const char* field)
{
    for (std::size_t n = 0; n < entries.size(); ++n)
        if (entries[n].fieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
            return int(n);
    return -1;
}

// Keeps the order of the entries, so comparisons with the result check order as well as ticks.
QStringList checkedFields(const std::vector<GridDefaultsEntry>& entries)
{
    QStringList fields;
    for (const GridDefaultsEntry& entry : entries)
        if (entry.checked)
            fields << entry.fieldName;
    return fields;
}

TEST(GridDefaults, EightGridsOfferTheirColumns)
{
    // The counts are those before any host feature is withdrawn; adding or removing an offered
    // column means changing its grid's number here.
    const std::map<EntryGrid, std::size_t> counts { { EntryGrid::PODetail, 28 },
        { EntryGrid::POVarDetail, 32 }, { EntryGrid::PORecDetail, 42 }, { EntryGrid::RecAddons, 22 },
        { EntryGrid::RecTrans, 31 }, { EntryGrid::APInTrans, 30 }, { EntryGrid::RADetail, 21 },
        { EntryGrid::ReqDetail, 45 } };
    ASSERT_EQ(EntryGrids().size(), std::size_t(8));
    EXPECT_EQ(EntryGrids().front().listEntry, QStringLiteral("Purchase Order Entry"));
    for (const auto& [grid, count] : counts)
        EXPECT_EQ(OfferedColumns(grid).size(), count) << EntryGridInfoOf(grid).sectionWritten.toStdString();
    const std::vector<OfferedColumn> lines = labelled(EntryGrid::PODetail, hostTerms());
    EXPECT_EQ(lines.front().tag, 2);
    EXPECT_EQ(lines.back().label, QStringLiteral("Scratch Pad"));
    const auto labelOf = [&](const char* field) {
        for (const OfferedColumn& column : lines)
            if (column.fieldName == QLatin1String(field))
                return column.label;
        return QStringLiteral("<not offered>");
    };
    // The host's term is only "Cost Class"; the "EQ " in front is added by the labelling.
    EXPECT_EQ(labelOf("equipcostcode"), QStringLiteral("EQ Cost Class"));
    // A term that names the equipment already is taken as it stands.
    GridLabelTerms equipmentTerms = hostTerms();
    equipmentTerms.eqCostCode = QStringLiteral("Eq cost code");
    for (const OfferedColumn& column : labelled(EntryGrid::PODetail, equipmentTerms)) {
        if (column.fieldName == QLatin1String("equipcostcode")) {
            EXPECT_EQ(column.label, QStringLiteral("Eq cost code"));
        }
    }
    EXPECT_EQ(labelOf("glaccount"), QStringLiteral("Account"));
    EXPECT_EQ(labelOf("retentioncode"), QStringLiteral("Retainage Code"));
    // m1 takes the third of the four detail terms, detailUser[2], which hostTerms numbers from 1
    // as "PO Detail3".
    EXPECT_EQ(labelOf("m1"), QStringLiteral("PO Detail3"));
    // The requisition grid keeps the design labels of account and item.
    const std::vector<OfferedColumn> requisition = labelled(EntryGrid::ReqDetail, hostTerms());
    // The term for this column is "Item Code", yet the label remains the field name.
    EXPECT_EQ(requisition.at(2).label, QStringLiteral("itemcode"));
}

// Follows one choice all the way: ticks on the page, keys in the file, ticks read back, and fields
// shown in a data set.
TEST(GridDefaults, PageWritesTickedColumnsAndTheGridShowsThemIgnoringStaleKeys)
{
    const QString dataFolder = testsupport::freshDir(QStringLiteral("po-ini")) + QLatin1Char('/');
    TIniFile ini(GridDefaultsFileName(dataFolder));
    // A key in another grid's section, there to prove that saving PODetail leaves it alone.
    ini.WriteString(QStringLiteral("RecAddons"), QStringLiteral("units"), QStringLiteral("Units"));
    const GridLabelTerms terms = hostTerms();
    const std::vector<OfferedColumn> columns = labelled(EntryGrid::PODetail, terms);

    std::vector<GridDefaultsEntry> entries = GridDefaultsEntries(ini, EntryGrid::PODetail, columns);
    EXPECT_EQ(checkedFields(entries), QStringList());
    // costcode cannot be ticked by itself at the start, while job can; ticking job below brings
    // costcode along.
    EXPECT_FALSE(entries.at(std::size_t(indexOf(entries, "costcode"))).enabled);
    EXPECT_TRUE(entries.at(std::size_t(indexOf(entries, "job"))).enabled);
    TickGridDefault(entries, indexOf(entries, "job"), true, terms);
    TickGridDefault(entries, indexOf(entries, "itemcode"), true, terms);
    // Ticking and then clearing equipment must leave no key behind in the saved section.
    TickGridDefault(entries, indexOf(entries, "equipment"), true, terms);
    TickGridDefault(entries, indexOf(entries, "equipment"), false, terms);
    TickGridDefault(entries, indexOf(entries, "taxamount"), true, terms);
    SaveGridDefaults(ini, EntryGrid::PODetail, entries);

    // Only job, itemcode and taxamount were ticked and left so; extra, costcode, category and
    // location came along with them.
    const QStringList shown { "job", "extra", "costcode", "category", "itemcode", "location", "taxamount" };
    EXPECT_EQ(ini.ReadSection(QStringLiteral("PODetail")), shown);
    // The value stored under a field's key is its label in the host's terms, here "Phase" for
    // extra.
    EXPECT_EQ(ini.ReadString(QStringLiteral("PODetail"), QStringLiteral("extra"), QString()),
        QStringLiteral("Phase"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("RecAddons")), QStringList { QStringLiteral("units") });
    EXPECT_EQ(checkedFields(GridDefaultsEntries(ini, EntryGrid::PODetail, columns)), shown);

    // A key of a column the grid no longer has.
    ini.WriteString(QStringLiteral("PODetail"), QStringLiteral("oldcolumn"), QStringLiteral("Old"));
    TClientDataSet lines;
    // description is added apart from the offered columns, to show that a field outside the choice
    // stays visible.
    lines.AddFieldDef(QStringLiteral("description"), TFieldType::ftString, 30);
    for (const OfferedColumn& column : OfferedColumns(EntryGrid::PODetail))
        lines.AddFieldDef(column.fieldName, TFieldType::ftString, 10);
    lines.CreateDataSet();
    // The tags must be set before ApplyGridDefaults, which is handed the data set and the keys but
    // not the grid.
    SetOfferedColumnTags(lines, EntryGrid::PODetail);
    // Made visible beforehand although it has no key, so the test sees that applying the defaults
    // also hides columns.
    lines.FieldByName(QStringLiteral("glaccount")).SetVisible(true);
    ApplyGridDefaults(lines, GridDefaultKeys(ini, EntryGrid::PODetail));
    QStringList visible;
    for (int n = 0; n < lines.FieldCount(); ++n)
        if (lines.Fields(n).Visible())
            visible << lines.Fields(n).FieldName();
    // oldcolumn matches no field and is passed over, and glaccount is hidden again.
    EXPECT_EQ(visible, QStringList { QStringLiteral("description") } + shown);
}

TEST(GridDefaults, SectionsMatchWithoutCaseAndLabelsComparedOnThePage)
{
    const QString dataFolder = testsupport::freshDir(QStringLiteral("po-ini")) + QLatin1Char('/');
    TIniFile ini(GridDefaultsFileName(dataFolder));
    GridLabelTerms terms = hostTerms();
    std::vector<OfferedColumn> columns = labelled(EntryGrid::POVarDetail, terms);
    std::vector<GridDefaultsEntry> entries = GridDefaultsEntries(ini, EntryGrid::POVarDetail, columns);
    TickGridDefault(entries, indexOf(entries, "job"), true, terms);
    SaveGridDefaults(ini, EntryGrid::POVarDetail, entries);
    // One tick on job is saved as four keys. The keys are read without regard to the labels stored
    // with them.
    EXPECT_EQ(GridDefaultKeys(ini, EntryGrid::POVarDetail),
        (QStringList { "job", "extra", "costcode", "category" }));

    // The host now calls jobs "Contract": the grid still shows the column,
    // the page no longer ticks it until saved again.
    terms.job = QStringLiteral("Contract");
    columns = labelled(EntryGrid::POVarDetail, terms);
    entries = GridDefaultsEntries(ini, EntryGrid::POVarDetail, columns);
    // The file still holds "Job" while the column is now labelled "Contract", so the page leaves
    // job unticked; the other three labels still match.
    EXPECT_EQ(checkedFields(entries), (QStringList { "extra", "costcode", "category" }));
    TickGridDefault(entries, indexOf(entries, "job"), true, terms);
    SaveGridDefaults(ini, EntryGrid::POVarDetail, entries);
    // Saving again replaces the stored label under the same key, so page and grid agree once more.
    EXPECT_EQ(ini.ReadString(QStringLiteral("POVarDetail"), QStringLiteral("job"), QString()),
        QStringLiteral("Contract"));
}

// The company's file is found whatever the case of its name, read in its
// own order; without it no column is a default.
TEST(GridDefaults, TheCompanyFileIsFoundWithoutCaseAndAMissingOneGivesNoKeys)
{
    const QString dataFolder = testsupport::freshDir(QStringLiteral("po-ini")) + QLatin1Char('/');
    // This form takes the data folder instead of an open file; with no file there it gives an
    // empty list.
    EXPECT_TRUE(GridDefaultKeys(dataFolder, EntryGrid::PODetail).isEmpty());
    {
        // The block ends this TIniFile before GridDefaultKeys looks the file up through the
        // folder.
        TIniFile ini(dataFolder + QStringLiteral("po.INI"));
        for (const char* key : { "Job", "ItemCode", "UnitRate" })
            ini.WriteString(QStringLiteral("PODetail"), QLatin1String(key), QLatin1String(key));
    }
    // The keys come back with the case and order they were written in.
    EXPECT_EQ(GridDefaultKeys(dataFolder, EntryGrid::PODetail), (QStringList { "Job", "ItemCode", "UnitRate" }));
    // A file without a section for the grid gives no keys either.
    EXPECT_TRUE(GridDefaultKeys(dataFolder, EntryGrid::RADetail).isEmpty());
}

TEST(GridDefaults, MissingHostFeaturesWithdrawColumnsAndASaveDropsThem)
{
    const QString dataFolder = testsupport::freshDir(QStringLiteral("po-ini")) + QLatin1Char('/');
    TIniFile ini(GridDefaultsFileName(dataFolder));
    // The section is written in lower case and read as "RECTRANS" at the end, so its case must not
    // matter. Each value equals the column's label, which the page needs to show the key as
    // ticked.
    ini.WriteString(QStringLiteral("rectrans"), QStringLiteral("taxamount"), QStringLiteral("taxamount"));
    ini.WriteString(QStringLiteral("rectrans"), QStringLiteral("ponumber"), QStringLiteral("ponumber"));
    std::vector<OfferedColumn> columns = labelled(EntryGrid::RecTrans, hostTerms());
    GridHostFeatures features;
    features.taxInterface = false;
    features.equipment = false;
    features.extras = false;
    WithdrawMissingFeatures(columns, features);
    // RecTrans offers 31 columns; the three missing features take away three, two and one, leaving
    // 25.
    EXPECT_EQ(columns.size(), std::size_t(31 - 3 - 2 - 1));
    const std::vector<GridDefaultsEntry> entries = GridDefaultsEntries(ini, EntryGrid::RecTrans, columns);
    EXPECT_EQ(indexOf(entries, "confirmedtaxamount"), -1);
    // Saving writes the section anew from the entries. taxamount was withdrawn and has no entry,
    // so its key goes, while ponumber is still ticked and stays.
    SaveGridDefaults(ini, EntryGrid::RecTrans, entries);
    EXPECT_EQ(ini.ReadSection(QStringLiteral("RECTRANS")), QStringList { QStringLiteral("ponumber") });
}

}
