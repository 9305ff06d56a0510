/*
 * Picks records from a vendor list by typing: first with the search functions alone, then through
 * a dialog that gets one of them as its callback, and through a drop-down combo, both on a data
 * field and as a grid cell editor. A search returns whether it found something and leaves the
 * match as the table's current record, so the tests read the outcome from Vendors::current(). In
 * the combo's field test the vendor table is the list and the current order receives the chosen
 * code. The last test drives a navigator over the orders and checks its buttons after each change
 * of position or state.
 */
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/IncrementalSearch.h"
#include "platform/ui/LookupDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/platform/ui/OrdersFixture.h"

using uitest::OrdersFixture;

namespace {

// Host vendors: codes of digits are stored right-justified in ten places.
struct Vendors {
    // Members are destroyed in reverse order, so source goes before the table it points to.
    TClientDataSet table;
    TDataSource source { &table };
    Vendors()
    {
        table.AddFieldDef(QStringLiteral("VENDOR"), TFieldType::ftString, 10);
        table.AddFieldDef(QStringLiteral("VNAME"), TFieldType::ftString, 30);
        // The index is defined before the table is created and selected afterwards. Blanks sort
        // before letters and digits, which gives the order 7, 12, ac1, ABX, BOLT, CEMENT that the
        // key and Next steps below rely on.
        table.AddIndex(QStringLiteral("byVendor"), QStringLiteral("VENDOR"), ixCaseInsensitive);
        table.CreateDataSet();
        table.SetIndexName(QStringLiteral("byVendor"));
        for (const auto& [code, name] :
            std::vector<std::pair<const char*, const char*>> { { "         7", "Seven Supplies" },
                { "        12", "Twelve Trading" }, { " ac1", "Acme (blank first)" }, { "ABX", "Abbex" },
                { "BOLT", "Bolts & Nuts" }, { "CEMENT", "Cement Co" } }) {
            table.Append();
            table.FieldByName("VENDOR").SetAsString(QString::fromLatin1(code));
            table.FieldByName("VNAME").SetAsString(QString::fromLatin1(name));
            table.Post();
        }
        // Appending leaves the table on the last vendor added; the tests expect to start on code
        // 7.
        table.First();
    }
    QString current() const { return table.FieldByName("VENDOR").AsString(); }
};

}

TEST(IncrementalSearch, RightJustifiedCodesAreFoundAsTyped)
{
    Vendors vendors;
    TDataSet& table = vendors.table;
    EXPECT_TRUE(SearchRightJustified(table, "VENDOR", "7", 10));
    EXPECT_EQ(vendors.current(), QStringLiteral("         7"));
    // Nine blanks and "1" match no code; with eight blanks the text is the beginning of "
    // 12".
    EXPECT_TRUE(SearchRightJustified(table, "VENDOR", "1", 10)) << "one blank fewer each time";
    EXPECT_EQ(vendors.current(), QStringLiteral("        12"));

    // No code begins with "ac" as typed, but one blank in front leads to " ac1".
    EXPECT_TRUE(SearchWithLeadingBlanks(table, "VENDOR", "ac", 9));
    EXPECT_EQ(vendors.current(), QStringLiteral(" ac1"));
    EXPECT_TRUE(SearchWithLeadingBlanks(table, "VENDOR", "ab", 9)) << "the text as typed comes first";
    EXPECT_EQ(vendors.current(), QStringLiteral("ABX"));
    EXPECT_TRUE(SearchPartial(table, "VNAME", "bolts"));
    EXPECT_EQ(vendors.current(), QStringLiteral("BOLT"));

    // Neither an unknown text nor an empty one may move the table, which still stands on BOLT from
    // the search before.
    EXPECT_FALSE(SearchPartial(table, "VENDOR", "zz"));
    EXPECT_FALSE(SearchWithLeadingBlanks(table, "VENDOR", "", 9));
    EXPECT_EQ(vendors.current(), QStringLiteral("BOLT")) << "nothing found leaves the list where it is";
}

TEST(LookupDialog, SearchesAsTheUserTypesAndMovesWithTheKeys)
{
    Vendors vendors;
    TLookupDialog dialog;
    dialog.SetLookupSource(&vendors.source);
    dialog.Grid->SetSelected({ "VENDOR\t10\tVendor", "VNAME\t30\tVendor Name" });
    dialog.Search = [](TDataSet& table, const QString& text) {
        return SearchRightJustified(table, "VENDOR", text, 10);
    };
    dialog.show();
    // A widget has the focus only in the active window, so the dialog is activated before the
    // focus checks.
    QApplication::setActiveWindow(&dialog);
    dialog.SearchEdit->setFocus();

    dialog.SetSearchText(QStringLiteral("   "));
    EXPECT_EQ(vendors.current(), QStringLiteral("         7")) << "blanks alone search nothing";
    dialog.SearchEdit->clear();
    // The keys arrive one at a time, so the search meets "1" and then "12"; both lead to the same
    // vendor.
    QTest::keyClicks(dialog.SearchEdit, QStringLiteral("12"));
    EXPECT_EQ(vendors.current(), QStringLiteral("        12"));
    // Down and Up step through the vendors while the edit keeps the focus, so the user can go on
    // typing.
    QTest::keyClick(dialog.SearchEdit, Qt::Key_Down);
    EXPECT_EQ(vendors.current(), QStringLiteral(" ac1"));
    QTest::keyClick(dialog.SearchEdit, Qt::Key_Up);
    EXPECT_EQ(vendors.current(), QStringLiteral("        12"));
    EXPECT_TRUE(dialog.SearchEdit->hasFocus());
    QTest::keyClick(dialog.SearchEdit, Qt::Key_PageDown);
    EXPECT_TRUE(dialog.Grid->View().hasFocus()) << "Page Down hands the list the focus";

    // Calling the handler stands in for a double click on a row, which accepts the dialog.
    dialog.Grid->OnDblClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(DBLookupCombo, ChoosesFromTheListIntoTheField)
{
    OrdersFixture data;
    Vendors vendors;
    QWidget form;
    // The form owns the combo. It is declared after both tables, so the combo is destroyed while
    // their data sources still exist.
    auto* combo = new TDBLookupCombo(&form);
    combo->SetLookupSource(&vendors.source);
    combo->LookupField = QStringLiteral("VENDOR");
    combo->SetSelected({ "VENDOR\t10\tVendor", "VNAME\t30\tVendor Name" });
    combo->SetDataSource(&data.source);
    combo->SetDataField(QStringLiteral("supplier"));
    form.show();
    // The first order has supplier S1, which is no vendor's code; the combo still gives the
    // field's own text.
    EXPECT_EQ(combo->Value(), QStringLiteral("S1"));

    // The test enters edit state once and posts nothing itself, so the later choices go into this
    // same pending record.
    data.orders.Edit();
    data.orders.FieldByName("supplier").SetAsString(QStringLiteral("CEMENT"));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_F4);
    ASSERT_TRUE(combo->IsDroppedDown());
    EXPECT_EQ(vendors.current(), QStringLiteral("CEMENT")) << "the list opens on the current value";
    // The keys go to the list's view, not to the combo. They move the vendor table only; the field
    // keeps CEMENT until a choice is made.
    QTest::keyClicks(&combo->DropDownGrid().View(), QStringLiteral("bo"));
    EXPECT_EQ(combo->SearchText(), QStringLiteral("bo"));
    EXPECT_EQ(vendors.current(), QStringLiteral("BOLT"));
    QTest::keyClick(&combo->DropDownGrid().View(), Qt::Key_Escape);
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("CEMENT"))
        << "Esc chooses nothing";

    // Opening the list again starts a new search: were the cancelled "bo" still in front, "ab"
    // would not find ABX.
    combo->DropDown();
    QTest::keyClicks(&combo->DropDownGrid().View(), QStringLiteral("ab"));
    QTest::keyClick(&combo->DropDownGrid().View(), Qt::Key_Return);
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("ABX"));
    EXPECT_EQ(combo->Value(), QStringLiteral("ABX"));

    // Right-justified codes: the window turns each key into the search text.
    combo->OnSearchKeyPress = [](const QString& text, QChar key) -> QString {
        // The text stays ten characters long: the first key follows nine blanks, and each later
        // one drops the leading character, so "7" and then "1" would give eight blanks and "71".
        const QString kept = text.isEmpty() ? QString(9, QLatin1Char(' ')) : text.mid(1);
        return kept + key;
    };
    combo->DropDown();
    QTest::keyClick(&combo->DropDownGrid().View(), Qt::Key_7);
    EXPECT_EQ(combo->SearchText(), QStringLiteral("         7"));
    EXPECT_EQ(vendors.current(), QStringLiteral("         7"));
    // Closing with true takes the list's current record, as Return did above.
    combo->CloseUp(true);
    EXPECT_EQ(data.orders.FieldByName("supplier").AsString(), QStringLiteral("         7"));
}

TEST(DBLookupCombo, EditsGridCellsThroughTheColumnEditor)
{
    Vendors vendors;
    // The callback sets up the editor's combo. It captures vendors by reference, so vendors must
    // outlive the editor.
    LookupColumnEditor editor([&](TDBLookupCombo& combo) {
        combo.SetLookupSource(&vendors.source);
        combo.LookupField = QStringLiteral("VENDOR");
        combo.SetSelected({ "VENDOR\t10\tVendor" });
    });
    QWidget parent;
    QWidget* widget = editor.Create(&parent);
    editor.Load(widget, QStringLiteral("BOLT"));
    // This combo has no data source; its value goes in through Load and comes out through Value.
    auto* combo = static_cast<TDBLookupCombo*>(widget);
    parent.show();
    combo->DropDown();
    EXPECT_EQ(vendors.current(), QStringLiteral("BOLT"));
    // In index order CEMENT follows BOLT, so this stands for a move in the open list.
    vendors.table.Next();
    combo->CloseUp(true);
    EXPECT_EQ(editor.Value(widget), QStringLiteral("CEMENT"));
}

TEST(DBNavigator, ButtonsFollowThePositionAndTheState)
{
    OrdersFixture data;
    TDBNavigator navigator;
    navigator.SetDataSource(&data.source);
    const auto enabled = [&](TNavigateBtn button) { return navigator.Button(button)->isEnabled(); };
    data.orders.First();
    EXPECT_FALSE(enabled(TNavigateBtn::nbPrior));
    EXPECT_TRUE(enabled(TNavigateBtn::nbNext));
    EXPECT_FALSE(enabled(TNavigateBtn::nbPost));
    // With three orders the last is P3, and reaching it must disable Next at once.
    navigator.BtnClick(TNavigateBtn::nbLast);
    EXPECT_EQ(data.current(), QStringLiteral("P3"));
    EXPECT_FALSE(enabled(TNavigateBtn::nbNext));
    navigator.BtnClick(TNavigateBtn::nbEdit);
    EXPECT_TRUE(enabled(TNavigateBtn::nbPost));
    EXPECT_FALSE(enabled(TNavigateBtn::nbEdit));
    navigator.BtnClick(TNavigateBtn::nbCancel);

    ScriptedDialogService script;
    // The answers are used in turn: the first question is cancelled and leaves three records, the
    // second is confirmed and leaves two.
    script.answer(DialogButton::Cancel, QStringLiteral("Delete record?")).answer(DialogButton::Ok);
    navigator.BtnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(data.orders.RecordCount(), 3);
    navigator.BtnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(data.orders.RecordCount(), 2);

    navigator.SetVisibleButtons(TNavigateBtn::nbFirst | TNavigateBtn::nbLast);
    // The navigator is not shown here, so isVisible() would be false for its buttons in any case;
    // isHidden() tells whether this one was hidden itself.
    EXPECT_TRUE(navigator.Button(TNavigateBtn::nbDelete)->isHidden());
}
