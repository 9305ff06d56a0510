// The pickers on the sample company: the host pickers (jobs, vendors, cost
// codes, categories) and the item pickers, with what they remember per user.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "data/DialogSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "data/forms/ItemClassTree.h"
#include "data/forms/UItemLookup.h"
#include "data/forms/UItemTreeLookup.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UCategoryLookup.h"
#include "data/host/forms/UCostCodeLookup.h"
#include "data/host/forms/UJobLookup.h"
#include "data/host/forms/UVendorLookup.h"
#include "platform/db/Field.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBTreeView.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

class PickersTest : public ::testing::Test {
protected:
    // Each test starts from the pickers' first use.
    void SetUp() override
    {
        TRegistry registry;
        registry.DeleteKey(QStringLiteral("\\Software\\Quorvel\\Dialogs"));
    }
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    static QString code(const TDataSet& dataSet, const char* field)
    {
        return dataSet.FieldByName(QLatin1String(field)).AsString().trimmed();
    }

    // Opens the class tree's class node and selects its item node.
    static void selectTreeItem(TDBTreeView& tree, const QString& itemClass, const QString& item)
    {
        for (int i = 0; i < tree.topLevelItemCount(); ++i) {
            QTreeWidgetItem* node = tree.topLevelItem(i);
            if (!node->text(0).startsWith(itemClass))
                continue;
            tree.setCurrentItem(node);
            node->setExpanded(true);
            for (int j = 0; j < node->childCount(); ++j)
                if (node->child(j)->text(0).startsWith(item)) {
                    tree.setCurrentItem(node->child(j));
                    return;
                }
        }
        FAIL() << "no node " << item.toStdString();
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
};

// The job picker finds a job from its code as typed, answers only on OK and
// keeps its closed-jobs filter to itself.
TEST_F(PickersTest, JobPickerAnswersOnOkAndLeavesTheSharedJobsUnfiltered)
{
    LookupJobCode = QStringLiteral("unchanged");
    {
        TJobLookup picker;
        picker.SetSearchText(QStringLiteral("24-1002"));
        EXPECT_EQ(code(picker.Jobs, "JOB"), QStringLiteral("241002"));
        EXPECT_TRUE(picker.Jobs.Filtered());
        picker.ViewClosedJobs->setChecked(true);
        EXPECT_FALSE(picker.Jobs.Filtered());
        EXPECT_FALSE(KQJCDM->JOBS1.Filtered());
        picker.reject();
    }
    EXPECT_EQ(LookupJobCode, QStringLiteral("unchanged"));
    EXPECT_FALSE(KQJCDM->JOBS1.Filtered());

    TJobLookup picker;
    picker.SetSearchText(QStringLiteral("241003"));
    picker.accept();
    EXPECT_EQ(LookupJobCode.trimmed(), QStringLiteral("241003"));
    EXPECT_EQ(LookupJobDesc, QStringLiteral("Harbour Ridge Warehouse"));
}

// The host pickers take a clerk's keys: the picker opens with the focus in
// "Search For", keys typed while the list has the focus go there as well,
// and Enter takes the job the list highlights. A text no job begins with
// leaves the picker open, never taking the highlighted job, until the list
// is moved by hand.
TEST_F(PickersTest, JobPickerTakesTypedKeysAndEnterWhereverTheFocusIs)
{
    struct Case {
        const char* name;
        bool listFocused;
        const char* typed;
        const char* chosen; // key form; empty: the picker stays open
    };
    const Case cases[] = {
        { "typed into Search For", false, "24-1002", "241002" },
        { "typed as the key form", false, "241003", "241003" },
        { "typed while the list has the focus", true, "24-1003", "241003" },
        { "a job no one has", false, "999999", "" },
        { "a job no one has, from the list", true, "99-9", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LookupJobCode = QStringLiteral("unchanged");
        TJobLookup picker;
        picker.show();
        QApplication::setActiveWindow(&picker);
        EXPECT_EQ(QApplication::focusWidget(), picker.SearchEdit);
        if (c.listFocused)
            picker.Grid->View().setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QLatin1String(c.typed));
        EXPECT_EQ(picker.SearchEdit->text(), QLatin1String(c.typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (*c.chosen == '\0') {
            EXPECT_TRUE(picker.isVisible());
            EXPECT_EQ(LookupJobCode, QStringLiteral("unchanged"));
            // Down picks a row by hand: Enter takes it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_FALSE(picker.isVisible());
            EXPECT_NE(LookupJobCode, QStringLiteral("unchanged"));
            continue;
        }
        EXPECT_FALSE(picker.isVisible());
        EXPECT_EQ(picker.result(), QDialog::Accepted);
        EXPECT_EQ(LookupJobCode.trimmed(), QLatin1String(c.chosen));
    }
}

// The search order of the vendor picker is remembered: code order at first,
// then the order the user chose last.
TEST_F(PickersTest, VendorPickerRemembersItsSearchOrder)
{
    {
        TVendorLookup picker;
        EXPECT_EQ(picker.Grid->Columns().front().fieldName, QStringLiteral("VENDOR"));
        picker.SetSearchText(QStringLiteral("200"));
        EXPECT_EQ(code(picker.Vendors, "VENDOR"), QStringLiteral("200"));
        Q_EMIT picker.SearchBy->activated(0);
        EXPECT_EQ(
            ReadDialogSetting(QStringLiteral("VendorList"), QStringLiteral("Sort")), QStringLiteral("1"));
        picker.reject();
    }
    TVendorLookup picker;
    EXPECT_EQ(picker.SearchBy->currentText(), QStringLiteral("Name"));
    EXPECT_EQ(picker.Grid->Columns().front().fieldName, QStringLiteral("VNAME"));
    picker.SetSearchText(QStringLiteral("ACME L"));
    picker.accept();
    EXPECT_EQ(LookupVendorCode.trimmed(), QStringLiteral("ACME"));
    EXPECT_EQ(LookupVendorName, QStringLiteral("Acme Lumber & Supply"));
}

// The cost-code picker lists the prepared job's codes; a job without codes
// opens on the standard codes with the view fixed.
TEST_F(PickersTest, CostCodePickerFallsBackToTheStandardCodes)
{
    KQJCDM->FilterJobCostCodes(QStringLiteral("24-1002"), QString());
    {
        TCostCodeLookup picker;
        picker.show();
        EXPECT_EQ(picker.CurrentView(), TTwoViewLookup::JobView);
        EXPECT_TRUE(picker.View->isEnabled());
        picker.SetSearchText(QStringLiteral("06-10-100"));
        picker.accept();
        EXPECT_EQ(LookupCostCode.trimmed(), QStringLiteral("0610100"));
    }
    KQJCDM->FilterJobCostCodes(QStringLiteral("99-9999"), QString());
    TCostCodeLookup picker;
    picker.SearchOnShow = true;
    picker.SetSearchText(QStringLiteral("09-29"));
    picker.show();
    EXPECT_EQ(picker.CurrentView(), TTwoViewLookup::StandardView);
    EXPECT_FALSE(picker.View->isEnabled());
    picker.accept();
    EXPECT_EQ(LookupCostCode.trimmed(), QStringLiteral("0929100"));
}

// The category picker lists the categories of one job, extra and cost code;
// without any it shows the standard categories and hides its view choice.
TEST_F(PickersTest, CategoryPickerListsTheCostCodesCategoriesOrTheStandardOnes)
{
    const QString job = QStringLiteral("    241002");
    const QString costCode = QStringLiteral("     0610100");
    {
        TCategoryLookup picker(job, QString(), costCode);
        picker.show();
        EXPECT_EQ(picker.CurrentView(), TTwoViewLookup::JobView);
        EXPECT_EQ(picker.Categories.RecordCount(), 2);
        picker.SetSearchText(QStringLiteral("mat"));
        picker.accept();
        EXPECT_EQ(LookupCategory, QStringLiteral("MAT"));
    }
    // A quote in a code is a value of the filter, never part of its syntax.
    TCategoryLookup picker(job, QString(), QStringLiteral("O'NEIL"));
    picker.show();
    EXPECT_EQ(picker.CurrentView(), TTwoViewLookup::StandardView);
    EXPECT_TRUE(picker.View->isHidden());
    EXPECT_FALSE(KQJCDM->CATEGORIES.Filtered());
}

// The item picker's remembered view: a vendor view stored earlier opens the
// all-items list when there is no vendor; the class tree chosen once opens
// again, with or without a vendor.
TEST_F(PickersTest, ItemPickerRemembersItsView)
{
    ItemLookupVendor.clear();
    WriteDialogSetting(QStringLiteral("ItemList"), QStringLiteral("View"), QStringLiteral("2"));
    {
        TItemLookup picker;
        picker.show();
        EXPECT_EQ(picker.CurrentView(), TItemLookup::AllItems);
        EXPECT_TRUE(picker.ViewButtons[TItemLookup::VendorsItems - 1]->isHidden());
        picker.ShowView(TItemLookup::ItemsByClass);
        selectTreeItem(*picker.Classes->Tree, QStringLiteral("LUMBER"), QStringLiteral("STUD-2X4"));
        // Enter on a class node does nothing; on an item node it chooses.
        picker.Classes->Tree->setCurrentItem(picker.Classes->Tree->currentItem()->parent());
        QTest::keyClick(picker.Classes->Tree, Qt::Key_Return);
        EXPECT_TRUE(picker.isVisible());
        selectTreeItem(*picker.Classes->Tree, QStringLiteral("LUMBER"), QStringLiteral("STUD-2X4"));
        QTest::keyClick(picker.Classes->Tree, Qt::Key_Return);
        EXPECT_EQ(picker.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(LookupItemCode, QStringLiteral("STUD-2X4"));
    EXPECT_EQ(ReadDialogSetting(QStringLiteral("ItemList"), QStringLiteral("View")), QStringLiteral("3"));

    ItemLookupVendor = QStringLiteral("ACME");
    TItemLookup picker;
    picker.show();
    EXPECT_EQ(picker.CurrentView(), TItemLookup::ItemsByClass);
    EXPECT_FALSE(picker.Grid->isVisible());
}

// Searching: by description in any case; in the vendor view only the vendor's
// items, by code; characters typed in the list go to the search.
TEST_F(PickersTest, ItemPickerSearchesByTheChosenOrderAndTheVendorsItems)
{
    ItemLookupVendor = QStringLiteral("ACME");
    TItemLookup picker;
    picker.show();
    // With a vendor and nothing stored yet the picker opens on the vendor's items.
    EXPECT_EQ(picker.CurrentView(), TItemLookup::VendorsItems);
    picker.ShowView(TItemLookup::AllItems);
    Q_EMIT picker.SearchBy->activated(TItemLookup::ByDescription);
    EXPECT_EQ(ReadDialogSetting(QStringLiteral("ItemList"), QStringLiteral("Sort")), QStringLiteral("1"));
    EXPECT_EQ(picker.Grid->Columns().front().fieldName, QStringLiteral("itemdescription"));
    picker.SetSearchText(QStringLiteral("2x4"));
    EXPECT_EQ(code(picker.Items, "itemcode"), QStringLiteral("STUD-2X4"));
    picker.SetSearchText(QStringLiteral("nothing like it"));
    EXPECT_EQ(code(picker.Items, "itemcode"), QStringLiteral("STUD-2X4"));

    picker.ShowView(TItemLookup::VendorsItems);
    EXPECT_FALSE(picker.SearchBy->isEnabled());
    EXPECT_EQ(picker.VendorItems.RecordCount(), 3);
    picker.SearchEdit->clear();
    picker.Grid->View().setFocus();
    QTest::keyClicks(&picker.Grid->View(), QStringLiteral("an"));
    EXPECT_EQ(picker.SearchEdit->text(), QStringLiteral("AN"));
    EXPECT_EQ(code(picker.VendorItems, "itemcode"), QStringLiteral("ANCHOR-1/2"));
    EXPECT_EQ(code(picker.VendorItems, "itemdescription"), QStringLiteral("Wedge Anchor 1/2 x 4-1/4 in"));
    QTest::keyClick(&picker.Grid->View(), Qt::Key_Backspace);
    EXPECT_EQ(picker.SearchEdit->text(), QStringLiteral("A"));
    QTest::keyClick(&picker.Grid->View(), Qt::Key_Delete);
    EXPECT_EQ(picker.SearchEdit->text(), QString());
    picker.SetSearchText(QStringLiteral("CEMENT"));
    EXPECT_EQ(code(picker.VendorItems, "itemcode"), QStringLiteral("ANCHOR-1/2"));
    picker.reject();
}

// Enter on a code the listed items lack never takes the highlighted item:
// the picker stays open, unless its caller offers to add a code that no
// item has, which it then hands back as typed.
TEST_F(PickersTest, ItemPickerNeverTakesAnotherItemForACodeItLacks)
{
    struct Case {
        const char* name;
        bool takesNewCode;
        const char* typed;
        const char* chosen; // empty: the picker stays open
    };
    const Case cases[] = {
        { "a code of Acme's", false, "stu", "STUD-2X4" },
        { "a new code, refused", false, "NAIL-16D", "" },
        { "a new code, handed back", true, "NAIL-16D", "NAIL-16D" },
        { "an item Acme does not sell", true, "CEMENT-94", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemLookupVendor = QStringLiteral("ACME");
        LookupItemCode = QStringLiteral("unchanged");
        TItemLookup picker;
        picker.TakesNewItemCode = c.takesNewCode;
        picker.show();
        QApplication::setActiveWindow(&picker);
        ASSERT_EQ(picker.CurrentView(), TItemLookup::VendorsItems);
        QTest::keyClicks(QApplication::focusWidget(), QLatin1String(c.typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (*c.chosen == '\0') {
            EXPECT_TRUE(picker.isVisible());
            EXPECT_EQ(LookupItemCode, QStringLiteral("unchanged"));
            picker.reject();
            continue;
        }
        EXPECT_FALSE(picker.isVisible());
        EXPECT_EQ(LookupItemCode, QLatin1String(c.chosen));
    }
}

// "Remember Last Item": the remembered item wins over the caller's preset
// text; OK without the tick forgets it, and the preset text is searched.
TEST_F(PickersTest, ItemPickerRemembersTheLastItemOnlyWhileTicked)
{
    ItemLookupVendor.clear();
    {
        TItemLookup picker;
        picker.show();
        picker.RememberLastItem->setChecked(true);
        picker.SetSearchText(QStringLiteral("PLY"));
        picker.accept();
    }
    EXPECT_EQ(
        ReadDialogSetting(QStringLiteral("ItemList"), QStringLiteral("LastItem")), QStringLiteral("PLY-3/4"));
    {
        TItemLookup picker;
        picker.PresetSearchText = QStringLiteral("CEM");
        picker.SearchOnShow = true;
        picker.show();
        EXPECT_TRUE(picker.RememberLastItem->isChecked());
        EXPECT_EQ(code(picker.Items, "itemcode"), QStringLiteral("PLY-3/4"));
        picker.RememberLastItem->setChecked(false);
        picker.accept();
    }
    EXPECT_EQ(ReadDialogSetting(QStringLiteral("ItemList"), QStringLiteral("LastItem")), QString());
    TItemLookup picker;
    picker.PresetSearchText = QStringLiteral("cem");
    picker.SearchOnShow = true;
    picker.show();
    EXPECT_EQ(code(picker.Items, "itemcode"), QStringLiteral("CEMENT-94"));
    EXPECT_FALSE(picker.SearchOnShow);
    LookupItemCode = QStringLiteral("unchanged");
    picker.reject();
    EXPECT_EQ(LookupItemCode, QStringLiteral("unchanged"));
}

// The code column is as wide as the company's item codes, never below 10.
TEST_F(PickersTest, ItemCodeColumnIsAtLeastTenWide)
{
    TtbTable& captions = QZDM->sysdesc;
    const TableScope scope(captions);
    for (const auto& [stored, shown] : { std::pair { 6, 10 }, std::pair { 16, 16 } }) {
        captions.First();
        if (captions.IsEmpty())
            captions.Append();
        else
            captions.Edit();
        captions.FieldByName(QStringLiteral("itemcodes")).SetAsInteger(stored);
        captions.Post();
        EXPECT_EQ(TItemLookup::ItemCodeWidth(), shown) << stored;
    }
}

// The tree picker chooses item nodes only.
TEST_F(PickersTest, ItemTreePickerChoosesAnItemNode)
{
    TItemTreeLookup picker;
    picker.show();
    selectTreeItem(*picker.Classes->Tree, QStringLiteral("CONCRETE"), QStringLiteral("CEMENT-94"));
    picker.accept();
    EXPECT_EQ(LookupTreeItemCode, QStringLiteral("CEMENT-94"));
}

}
