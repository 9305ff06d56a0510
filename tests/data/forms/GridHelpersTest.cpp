/*
 * Tests helpers that change a grid's columns, titles, editors and popup menu, export it, and
 * refresh open tables. A form with one grid over three order lines is the usual setting. A field's
 * tag puts it in a column group and its visible flag decides whether a rebuild gives it a column,
 * while the grid's own column list is a set of tab-separated strings. Opening the popup menu
 * copies the present columns into the visible flags, so it comes before a column choice is taken.
 * The table refresh works on separate order tables instead.
 */
#include "data/forms/GridHelpers.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/GridLayoutStore.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/platform/ui/OrdersFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// One field of the test lines. Labels such as Plant for equipment differ from the field name, so a
// test can tell which of the two a helper used.
struct LineField {
    const char* name;
    const char* label;
    int tag;
};

// Order lines with the field tags of an entry grid: 1 general, 2 job codes,
// 3 equipment codes, 4 item and location, 0 not offered.
const std::vector<LineField> lineFields = {
    { "poline", "Line No", 0 },
    { "itemcode", "Item Code", 4 },
    { "location", "Location", 4 },
    { "description", "Description", 1 },
    { "job", "Job", 2 },
    { "extra", "Extra", 2 },
    { "costcode", "Cost Code", 2 },
    { "category", "Category", 2 },
    { "equipment", "Plant", 3 },
    { "equipcostcode", "Cost class", 3 },
    { "quantity", "Quantity", 1 },
    { "taxamount", "Tax", 1 },
    { "approve", "Approve", 1 },
    { "decline", "Decline", 1 },
    { "commitID", "Commit ID", 1 },
};

class LineForm : public ::testing::Test {
protected:
    // Labels, widths and tags can be set once CreateDataSet has made the fields. The grid gets its
    // data source before its column list, and the form is shown so that its header has real
    // section sizes.
    void SetUp() override
    {
        for (const LineField& f : lineFields)
            lines.AddFieldDef(QString::fromLatin1(f.name), TFieldType::ftString, 20);
        lines.CreateDataSet();
        for (const LineField& f : lineFields) {
            TField& field = lines.FieldByName(QString::fromLatin1(f.name));
            field.SetDisplayLabel(QString::fromLatin1(f.label));
            field.SetDisplayWidth(8);
            field.SetTag(f.tag);
        }
        for (int line = 1; line <= 3; ++line) {
            lines.Append();
            lines.FieldByName("poline").SetAsString(QString::number(line));
            lines.FieldByName("job").SetAsString(QStringLiteral("J%1").arg(line));
            lines.FieldByName("description").SetAsString(QStringLiteral("Bolts & nuts <%1>").arg(line));
            lines.Post();
        }
        lines.First();
        form.setWindowTitle(QStringLiteral("Order Lines"));
        new QVBoxLayout(&form);
        form.layout()->addWidget(grid);
        grid->SetDataSource(&source);
        // Each entry is field, width and title separated by tabs, optionally followed by a flag
        // and the group heading; job starts in a group and the other two do not.
        grid->SetSelected(
            { "poline\t4\tLine No", "job\t8\tJob\tF\tJob Information", "quantity\t8\tQuantity" });
        form.resize(600, 300);
        form.show();
    }

    // Field names in column order, so one comparison checks both which columns exist and where
    // they stand.
    QStringList columnFields() const
    {
        QStringList names;
        for (const GridColumn& column : grid->Columns())
            names << column.fieldName;
        return names;
    }

    // The data set is declared before the source and the form, so the form and its grid are
    // destroyed while the data they show still exists.
    TClientDataSet lines;
    TDataSource source { &lines };
    QWidget form;
    TDBGrid* grid = new TDBGrid(&form);
};

TEST_F(LineForm, PopupMenuGainsTheTwoItemsOnceHoweverOftenItOpens)
{
    QMenu menu;
    menu.addAction(QStringLiteral("&Delete Line"));
    grid->SetPopupMenu(&menu);
    // The items are added each time the menu is about to show, so two openings call the helper
    // twice on the same menu; the second call has to find them there and add nothing.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu] { AddGridPopupItems(menu); });
    for (int opening = 0; opening < 2; ++opening) {
        // Emitting the signal stands in for a right click; the menu is hidden again so that the
        // next pass really opens it.
        Q_EMIT grid->View().customContextMenuRequested(QPoint(5, 5));
        menu.hide();
    }
    QStringList captions;
    for (const QAction* action : menu.actions())
        captions << action->text();
    EXPECT_EQ(captions, (QStringList { "&Delete Line", "Export Grid", "Show/Hide Columns" }));
    EXPECT_EQ(menu.actions()[1]->objectName(), QStringLiteral("RunTimeExport"));
    EXPECT_EQ(menu.actions()[2]->objectName(), QStringLiteral("RunTimeMenu"));
    // Opening put the fields in step with the columns.
    EXPECT_TRUE(lines.FieldByName("job").Visible());
    EXPECT_FALSE(lines.FieldByName("extra").Visible());
}

TEST_F(LineForm, ShowHideSwitchesGroupsAndRebuildsTheColumns)
{
    const QString key = GridLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("HelperLines"));
    // Removes a layout kept by an earlier run before the grid is given this key, so the test
    // starts from the fixture's three columns.
    TRegistry().DeleteKey(key);
    grid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\PO"), QStringLiteral("HelperLines"));
    QMenu menu;
    grid->SetPopupMenu(&menu);
    // Brings the fields' visible flags in step with the columns before the list of choices is
    // built.
    Q_EMIT grid->View().customContextMenuRequested(QPoint(5, 5));
    AddGridPopupItems(menu);
    menu.hide();

    std::vector<ShowHideLine> choice = GridShowHideLines(*grid);
    // Finds a choice by field name and returns an iterator into choice itself, so setting checked
    // through it changes what is applied later. The end iterator means the field is not offered
    // and must not be dereferenced.
    const auto lineOf = [&](const QString& field) {
        return std::find_if(choice.begin(), choice.end(),
            [&](const ShowHideLine& l) { return ShowHideLineField(l.text) == field; });
    };
    ASSERT_NE(lineOf("equipment"), choice.end());
    // The displayed text carries a mark and the field name after the label, so ShowHideLineField
    // is needed to get the field back, while label stays plain.
    EXPECT_TRUE(lineOf("equipment")->text.startsWith(QStringLiteral("Plant** ")));
    EXPECT_EQ(lineOf("equipment")->label, QStringLiteral("Plant"));
    EXPECT_EQ(lineOf("equipcostcode")->group, lineOf("equipment")->group);
    EXPECT_EQ(lineOf("poline"), choice.end()) << "tag 0 is not offered";
    lineOf("equipment")->checked = true; // the whole equipment group comes
    lineOf("job")->checked = false; // the whole job group goes
    lineOf("itemcode")->checked = true;
    // Ticking itemcode also brings location, and ticking equipment also brings equipcostcode,
    // though their own lines were not touched. From poline, job, quantity the job column goes, and
    // poline stays although it is not offered.
    ApplyShowHideColumns(*grid, choice);

    // The columns kept their places at the front; fields shown come after.
    EXPECT_EQ(columnFields(),
        (QStringList { "poline", "quantity", "itemcode", "location", "equipment", "equipcostcode" }));
    EXPECT_EQ(grid->Columns()[2].group, QStringLiteral("Item Information"));
    EXPECT_EQ(grid->Columns()[4].group, QStringLiteral("Equipment Information"));
    EXPECT_TRUE(GridLayoutExists(key)) << "the choice is kept for the user";
}

TEST_F(LineForm, RebuildingFollowsTheFieldsAndTheGridTags)
{
    // Here the flags are set by hand instead of by the menu. Of the 15 fields 12 are hidden, which
    // leaves job, quantity and approve, in field order.
    lines.FieldByName("approve").SetVisible(true);
    for (const char* hidden : { "poline", "itemcode", "location", "description", "extra", "costcode",
             "category", "equipment", "equipcostcode", "taxamount", "decline", "commitID" })
        lines.FieldByName(hidden).SetVisible(false);
    auto* fixed = new TDBGrid(&form);
    fixed->Tag = 2;
    fixed->SetDataSource(&source);
    fixed->SetSelected({ "poline\t4\tLine No" });
    // Given no column list, so the columns read from it below come from the rebuild alone.
    auto* plain = new TDBGrid(&form);
    plain->Tag = 1;
    plain->SetDataSource(&source);
    // Its drop-down holds a grid of its own, which a walk over the form's grids has to leave
    // alone.
    auto* lookup = new TDBLookupCombo(&form);
    lookup->SetLookupSource(&source);
    lookup->SetSelected({ "poline\t4\tLine", "job\t10\tJob" });

    RebuildGridColumns(form);
    EXPECT_EQ(columnFields(), (QStringList { "job", "quantity", "approve" }));
    EXPECT_EQ(grid->Columns()[0].group, QStringLiteral("Job Information"));
    EXPECT_EQ(grid->Columns()[2].group, QStringLiteral("Advanced Approval Information"));
    EXPECT_EQ(plain->Columns()[0].group, QString()) << "a grid of tag 1 gets no groups";
    EXPECT_EQ(fixed->Selected(), QStringList { "poline\t4\tLine No" }) << "a grid of tag 2 keeps its list";
    EXPECT_EQ(lookup->DropDownGrid().Selected(), (QStringList { "poline\t4\tLine", "job\t10\tJob" }))
        << "a lookup box's list keeps its columns";

    // The user moves the quantity first and widens it; saving keeps that.
    QHeaderView* header = grid->View().horizontalHeader();
    // moveSection takes visual positions, so quantity moves from 1 to 0. logicalIndex then
    // translates position 0 back into the section to widen.
    header->moveSection(1, 0);
    header->resizeSection(header->logicalIndex(0), header->sectionSize(header->logicalIndex(0)) * 2);
    // The moved and widened columns are saved before the rebuild, which would otherwise restore
    // the order job, quantity, approve.
    SaveAndRebuildGridColumns(form, false);
    EXPECT_EQ(columnFields(), (QStringList { "quantity", "job", "approve" }));
    EXPECT_GT(grid->Columns()[0].width, 8);
    EXPECT_EQ(grid->Columns()[2].group, QString()) << "without advanced approval it is a plain column";
}

TEST_F(LineForm, CarryDownMarksGoIntoTitlesAndLabels)
{
    grid->SetSelected({ "job\t8\tJob\tF\tJob Information", "extra\t8\tExtra\tF\tJob Information",
        "costcode\t8\tCost Code\tF\tJob Information", "category\t8\tCategory\tF\tJob Information",
        "equipment\t8\tPlant\tF\tEquipment Information", "taxamount\t8\tTax" });
    // Only one group carries the mark in the end: after the call for category the four job columns
    // have the star and Plant has none.
    ToggleCarryDownColumn(*grid, "equipment", true);
    ToggleCarryDownColumn(*grid, "category", true);
    QStringList titles;
    for (const GridColumn& column : grid->Columns())
        titles << column.title;
    EXPECT_EQ(titles, (QStringList { "*Job", "*Extra", "*Cost Code", "*Category", "Plant", "Tax" }));
    // The field's label changes along with the column title, so both sides are checked.
    EXPECT_EQ(lines.FieldByName("costcode").DisplayLabel(), QStringLiteral("*Cost Code"));
    EXPECT_EQ(lines.FieldByName("equipment").DisplayLabel(), QStringLiteral("Plant"));

    // Tax belongs to neither code group and gets no star. The call for job, already marked through
    // category, takes the star off all four job columns.
    ToggleCarryDownColumn(*grid, "taxamount", true);
    ToggleCarryDownColumn(*grid, "job", true);
    titles.clear();
    for (const GridColumn& column : grid->Columns())
        titles << column.title;
    EXPECT_EQ(titles, (QStringList { "Job", "Extra", "Cost Code", "Category", "Plant", "Tax" }));
}

TEST_F(LineForm, ExportToAFileNamedWithoutExtension)
{
    const QString folder = testsupport::freshDir(QStringLiteral("export"));
    ScriptedDialogService script;
    // Answers for the two exports in turn: a name without extension, then a cancelled choice.
    script.saveFile(folder + QStringLiteral("/lines")).saveFile(std::nullopt);
    ExportGrid(*grid, ExportTarget::File, GridExportFormat::Html);
    // The extension comes from the pattern of the chosen format's filter, *.HTM, so "lines"
    // becomes "lines.HTM".
    QFile file(folder + QStringLiteral("/lines.HTM"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("<TITLE>Order Lines</TITLE>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<TH>Line No</TH><TH>Job</TH><TH>Quantity</TH>")));
    // The data set stands on its first record, so finding the third line shows that the export
    // walks through all the records and not just the current one.
    EXPECT_TRUE(html.contains(QStringLiteral("<TD>3</TD><TD>J3</TD>")));
    EXPECT_EQ(script.shown()[0].filter, QStringLiteral("HTML (*.html)|*.HTM"));

    ExportGrid(*grid, ExportTarget::File, GridExportFormat::Text); // cancelled: nothing written
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/lines.TXT")));
}

TEST_F(LineForm, PlainTextReplacesRichTextEditorsWhenRichTextIsOff)
{
    grid->SetControlType({ "description;RichEdit;RichEdit1;F", "approve;CheckBox;T;F" });
    // With rich text on, the call must change nothing; the same grid then serves for the off case.
    ReplaceRichEditColumns(form, true);
    EXPECT_EQ(grid->ControlType()[0], QStringLiteral("description;RichEdit;RichEdit1;F"));
    ReplaceRichEditColumns(form, false);
    // Only the RichEdit entry is rewritten: its field name and closing F are kept, and the check
    // box entry is unchanged.
    EXPECT_EQ(
        grid->ControlType(), (QStringList { "description;CustomEdit;memoedit;F", "approve;CheckBox;T;F" }));
}

TEST(RefreshFormTables, TablesShowOthersChangesAndKeepTheirRecord)
{
    uitest::OrdersFixture data(4);
    data.orders.SetRecNo(3);
    // A second table on the same file plays another user, whose changes the first table has to
    // pick up.
    TtbTable other(&data.database);
    other.SetTableName(QStringLiteral("ORDERS"));
    other.Open();
    other.Last();
    other.Edit();
    other.FieldByName("supplier").SetAsString(QStringLiteral("CHANGED"));
    other.Post();
    other.First();
    other.Delete();

    // A null entry in the list is skipped. With the first order deleted, P3 moves from record 3 to
    // record 2, so the position has to be found again by key and not by number.
    RefreshFormTables({ &data.orders, nullptr });
    EXPECT_EQ(data.current(), QStringLiteral("P3"));
    data.orders.Last();
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("CHANGED"));
    // Four orders less the deleted one.
    EXPECT_EQ(data.orders.RecordCount(), 3);
}

}
