#include "orders/forms/UPOEntry.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/HostCodeFormat.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "data/host/forms/UAddExtra.h"
#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Help.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "shell/UserRights.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

const QStringList lineColumns = {
    QStringLiteral("job\t10\tJob"),
    QStringLiteral("costcode\t12\tCost Code"),
    QStringLiteral("category\t4\tCategory"),
    QStringLiteral("equipment\t10\tEquipment"),
    QStringLiteral("equipcostcode\t12\tEq Cost Code"),
    QStringLiteral("itemcode\t12\tItem"),
    QStringLiteral("description\t30\tDescription"),
    QStringLiteral("glaccount\t25\tAccount"),
    QStringLiteral("taxgroup\t6\tTax Group"),
    QStringLiteral("location\t10\tLocation"),
    QStringLiteral("m1\t10\tm1"),
    QStringLiteral("polineno\t6\tScratch Pad"),
    QStringLiteral("emwoid\t12\tWork Order ID"),
};

class POEntryGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area.resize(1100, 700);
        area.show();
    }
    void TearDown() override
    {
        if (window)
            window->close();
        ForgetCommandRights();
        EXPECT_EQ(script.failures(), QStringList());
    }

    // Opens order entry on a new order of vendor 200 with one line being
    // inserted, the grid showing lineColumns.
    TPOEntry& openOnNewLine(const QString& vendor = QStringLiteral("200"))
    {
        window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
        EXPECT_NE(window, nullptr);
        window->NewClick();
        TDataSet& header = window->Data().POHeader;
        header.FieldByName(QStringLiteral("supplier")).SetAsString(vendor);
        header.Post();
        window->PODetailGrid->SetSelected(lineColumns);
        window->Data().PODetail.Append();
        return *window;
    }

    void focusColumn(const QString& field)
    {
        window->PODetailGrid->SetSelectedField(field);
        window->PODetailGrid->View().setFocus();
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
    TPOEntry* window = nullptr;
};

// Moving into the grid of a pending order stores the header and starts a
// line; an order without number gets no line.
TEST_F(POEntryGridTest, EnteringTheGridStoresTheOrderAndStartsALine)
{
    window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(&area);
    TDataSet& header = window->Data().POHeader;
    TDataSet& lines = window->Data().PODetail;
    const auto enterGrid = [this] {
        window->Vendor->setFocus();
        window->PODetailGrid->View().setFocus();
        QApplication::processEvents();
    };

    enterGrid();
    // The window opens in the order-number box: leaving it empty is refused
    // (the focus staying there) and no line starts.
    EXPECT_EQ(script.messages().value(0), QStringLiteral("Order number cannot be blank."));
    EXPECT_EQ(QApplication::focusWidget(), window->PONumber);
    EXPECT_EQ(lines.State(), TDataSetState::dsBrowse);

    window->NewClick();
    header.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("200"));
    enterGrid();
    EXPECT_EQ(header.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(lines.State(), TDataSetState::dsInsert);
    EXPECT_GT(lines.FieldByName(QStringLiteral("polineno")).AsInteger(), 0);
    // Back from a dialog or another control inside the grid: no second line.
    lines.Cancel();
    window->PODetailGrid->View().setFocus();
    QApplication::processEvents();
    EXPECT_EQ(lines.State(), TDataSetState::dsBrowse);
}

// F4 opens what the current column offers: the pickers open, the code lists
// hold the ledgers' codes, the description and the equipment open their
// dialogs; F5 and F6 likewise.
TEST_F(POEntryGridTest, FunctionKeysOpenThePickerOfTheCurrentColumn)
{
    {
        TtbTable& locations = QZDM->Locations;
        if (!locations.Active())
            locations.Open();
        locations.Append();
        locations.FieldByName(QStringLiteral("location")).SetAsString(QStringLiteral("NORTHYARD"));
        locations.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("North yard"));
        locations.Post();
    }
    TPOEntry& entry = openOnNewLine();
    QStringList dialogs;
    entry.RunDialog = [&dialogs](QDialog& dialog) {
        dialogs << dialog.windowTitle();
        return int(QDialog::Rejected);
    };

    struct Case {
        const char* field;
        int key;
        const char* dialog; // the dialog's title, or nullptr
        const char* listValue; // a value the column's list offers, or nullptr
    };
    const Case cases[] = {
        { "job", Qt::Key_F4, "Job Lookup", nullptr },
        // Without a job on the line the cost-code picker refuses to open.
        { "costcode", Qt::Key_F4, nullptr, nullptr },
        { "category", Qt::Key_F4, "Category Lookup", nullptr },
        { "itemcode", Qt::Key_F4, "Item Lookup", nullptr },
        { "itemcode", Qt::Key_F5, "Item Lookup", nullptr },
        { "description", Qt::Key_F5, nullptr, nullptr },
        { "glaccount", Qt::Key_F6, "Additional Information", nullptr },
        { "description", Qt::Key_F4, "POLine Description (F2 to Close)", nullptr },
        { "equipment", Qt::Key_F4, "Equipment Lookup", nullptr },
        { "taxgroup", Qt::Key_F4, nullptr, "ORT" },
        { "location", Qt::Key_F4, nullptr, "NORTHYARD" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const qsizetype framesBefore = area.subWindowList().size();
        dialogs.clear();
        focusColumn(QLatin1String(c.field));
        QTest::keyClick(&entry.PODetailGrid->View(), Qt::Key(c.key));
        // Pickers and dialogs are modal: no window opens beside order entry.
        EXPECT_EQ(area.subWindowList().size(), framesBefore);
        EXPECT_EQ(dialogs, c.dialog ? QStringList { QLatin1String(c.dialog) } : QStringList());
        auto* list = qobject_cast<QComboBox*>(
            entry.PODetailGrid->View().indexWidget(entry.PODetailGrid->View().currentIndex()));
        if (c.listValue) {
            ASSERT_NE(list, nullptr);
            bool offered = false;
            for (int i = 0; i < list->count(); ++i)
                offered = offered || list->itemText(i).startsWith(QLatin1String(c.listValue));
            EXPECT_TRUE(offered);
            list->hidePopup();
            QTest::keyClick(list, Qt::Key_Escape);
        } else {
            EXPECT_EQ(list, nullptr);
        }
    }
    // The description F4 put the new line into edit with one blank.
    EXPECT_EQ(
        entry.Data().PODetail.FieldByName(QStringLiteral("description")).AsString(), QStringLiteral(" "));
}

// Moving into the cost code and category columns of a job line offers the
// vendor's defaults and the cost code's description.
TEST_F(POEntryGridTest, EnteringCodeColumnsOffersTheirDefaults)
{
    TPOEntry& entry = openOnNewLine(QStringLiteral("ACME"));
    TDataSet& line = entry.Data().PODetail;
    line.FieldByName(QStringLiteral("job")).SetAsString(QStringLiteral("24-1002"));
    focusColumn(QStringLiteral("costcode"));
    EXPECT_EQ(
        line.FieldByName(QStringLiteral("costcode")).AsString(), FormatCostCode(QStringLiteral("06-10-100")));
    focusColumn(QStringLiteral("category"));
    EXPECT_EQ(line.FieldByName(QStringLiteral("description")).AsString(), QStringLiteral("Wall Framing"));
    EXPECT_EQ(line.FieldByName(QStringLiteral("category")).AsString(), QStringLiteral("MAT"));
}

// The extra column lists the extras of the line's job; an extra the job
// lacks is added through the host's Add Extra dialog.
TEST_F(POEntryGridTest, ExtrasOfTheLinesJobAreListedAndAddedThroughAddExtra)
{
    const bool mayAdd = MayAddExtras;
    MayAddExtras = true;
    const QString job = QStringLiteral("24-1001");
    TPOEntry& entry = openOnNewLine();
    entry.PODetailGrid->SetSelected(lineColumns + QStringList { QStringLiteral("extra\t10\tExtra") });
    TDataSet& line = entry.Data().PODetail;
    line.FieldByName(QStringLiteral("job")).SetAsString(job);
    focusColumn(QStringLiteral("extra"));
    auto* list = qobject_cast<QComboBox*>(entry.PODetailGrid->DropDownCurrentCell());
    ASSERT_NE(list, nullptr);
    QStringList codes;
    for (int i = 0; i < list->count(); ++i)
        codes << list->itemText(i).section(QStringLiteral(" - "), 0, 0).trimmed();
    EXPECT_TRUE(codes.contains(QStringLiteral("2"))) << codes.join(u',').toStdString();
    list->hidePopup();
    QTest::keyClick(list, Qt::Key_Escape);

    QStringList described;
    const auto previous = ShowAddExtra;
    ShowAddExtra = [&described](TAddExtra& dialog) {
        described << dialog.extra->text();
        dialog.description->setText(QStringLiteral("Night works"));
        return int(QDialog::Accepted);
    };
    script.answer(DialogButton::Ok, QStringLiteral("Extra 9 does not exist do you want to add it?"));
    line.FieldByName(QStringLiteral("extra")).SetAsString(QStringLiteral("9"));
    ShowAddExtra = previous;
    MayAddExtras = mayAdd;
    EXPECT_EQ(described.size(), 1);
    EXPECT_EQ(KQJCDM->ExtraExists(job, QStringLiteral("9")), 1);
    EXPECT_EQ(line.FieldByName(QStringLiteral("extra")).AsString(), FormatExtra(QStringLiteral("9")));
}

TEST_F(POEntryGridTest, DescriptionEditorWritesTheLine)
{
    TPOEntry& entry = openOnNewLine();
    entry.RunDialog = [](QDialog& dialog) {
        auto* memo = dialog.findChild<QPlainTextEdit*>();
        EXPECT_NE(memo, nullptr);
        if (memo) {
            EXPECT_EQ(memo->toPlainText(), QStringLiteral(" "));
            memo->setPlainText(QStringLiteral("Rebar 12mm"));
        }
        return int(QDialog::Accepted);
    };
    focusColumn(QStringLiteral("description"));
    entry.LineColumnF4();
    EXPECT_EQ(entry.Data().PODetail.FieldByName(QStringLiteral("description")).AsString(),
        QStringLiteral("Rebar 12mm"));
}

// F1 shows the topic of the current column; a column without its own shows
// the window's topic.
TEST_F(POEntryGridTest, F1ShowsTheHelpTopicOfTheCurrentColumn)
{
    TPOEntry& entry = openOnNewLine();
    QList<int> shown;
    HelpViewerInstallation viewer([&shown](int context) { shown << context; });
    const std::pair<const char*, int> cases[] = {
        { "job", 1161 },
        { "category", 1161 },
        { "itemcode", 1162 },
        { "equipcostcode", 1163 },
        { "description", 1165 },
        { "glaccount", 1166 },
        { "taxgroup", 1171 },
        { "m1", 1172 },
        { "location", 1128 },
        { "polineno", 6100 },
        { "emwoid", 200 },
    };
    for (const auto& [field, context] : cases) {
        SCOPED_TRACE(field);
        shown.clear();
        focusColumn(QLatin1String(field));
        QTest::keyClick(&entry.PODetailGrid->View(), Qt::Key_F1);
        EXPECT_EQ(shown, QList<int> { context });
    }
}

TEST(POEntryGridColours, ErrorCodesRedAndBlankCodesWithoutSeparators)
{
    struct Case {
        const char* field;
        const char* value;
        QColor text;
    };
    const Case cases[] = {
        { "job", "ERROR", Qt::red },
        { "costcode", "ERROR", Qt::red },
        { "equipment", "ERROR", Qt::red },
        { "equipcostcode", "ERROR", Qt::red },
        { "glaccount", "ERROR", Qt::red },
        { "taxgroup", "ERROR", Qt::red },
        { "extra", "ERROR", QColor() },
        { "category", "ERROR", QColor() },
        { "itemcode", "ERROR", QColor() },
        { "job", "   ", Qt::transparent },
        { "costcode", "", Qt::transparent },
        { "equipment", "", Qt::transparent },
        { "equipcostcode", "", Qt::transparent },
        { "glaccount", "", Qt::transparent },
        { "taxgroup", "", QColor() },
        { "category", "", QColor() },
        { "job", "  100", QColor() },
    };
    for (const Case& c : cases) {
        GridRow row;
        row.Set(QLatin1String(c.field), QLatin1String(c.value), QLatin1String(c.value));
        QColor text;
        QColor background;
        TPOEntry::LineCellColors(QLatin1String(c.field), row, text, background);
        EXPECT_EQ(text, c.text) << c.field << " '" << c.value << "'";
        EXPECT_FALSE(background.isValid());
    }
}

TEST_F(POEntryGridTest, RateTaxPercentAndM1ShowTheirDecimals)
{
    TPOEntry& entry = openOnNewLine();
    TDataSet& line = entry.Data().PODetail;
    const std::pair<const char*, const char*> cases[] = {
        { "unitrate", "12.5000" },
        { "taxrate", "12.50" },
        { "m1", "12.50" },
        { "origqtyordered", "12.5" },
    };
    for (const auto& [field, shown] : cases) {
        line.FieldByName(QLatin1String(field)).SetAsFloat(12.5);
        EXPECT_EQ(line.FieldByName(QLatin1String(field)).DisplayText(), QLatin1String(shown)) << field;
    }
}

TEST_F(POEntryGridTest, RowHeightButtonsStepByAHundredPercentNeverBelowOne)
{
    TPOEntry& entry = openOnNewLine();
    entry.IncreaseRowHeightBtn->click();
    entry.IncreaseRowHeightBtn->click();
    EXPECT_EQ(entry.PODetailGrid->RowHeightPercent(), 300);
    for (int click = 0; click < 3; ++click)
        entry.ReduceRowHeightBtn->click();
    EXPECT_EQ(entry.PODetailGrid->RowHeightPercent(), 100);
}

// "Edit Items" needs the item column and the item entry right; the same
// right decides whether an unknown item may be added from a line.
TEST_F(POEntryGridTest, ItemEntryRightGovernsEditItemsAndAddingItems)
{
    TPOEntry& entry = openOnNewLine();
    for (const bool right : { false, true }) {
        RecordCommandRight(QStringLiteral("po8"), right);
        for (const char* field : { "itemcode", "description" }) {
            entry.PODetailGrid->SetSelectedField(QLatin1String(field));
            EXPECT_EQ(entry.EditItemsOffered(), right && QLatin1String(field) == QLatin1String("itemcode"))
                << field << " right " << right;
        }
    }

    // The right as it stood when the window opened (none) refuses the item.
    TField& item = entry.Data().PODetail.FieldByName(QStringLiteral("itemcode"));
    EXPECT_THROW(item.SetAsString(QStringLiteral("NOSUCH")), EAbort);
    EXPECT_EQ(script.messages(),
        QStringList { QStringLiteral(
            "Item NOSUCH does not exist and current user settings do not allow adding items.") });
    entry.close();
    window = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // With the right, the New Item dialog is offered; cancelled, the item
    // is not taken.
    RecordCommandRight(QStringLiteral("po8"), true);
    TPOEntry& allowed = openOnNewLine();
    QStringList shown;
    allowed.RunDialog = [&shown](QDialog& dialog) {
        shown << dialog.windowTitle();
        return int(QDialog::Rejected);
    };
    script.answer(DialogButton::Ok, QStringLiteral("Item NOSUCH does not exist. Would you like to add it?"));
    EXPECT_THROW(
        allowed.Data().PODetail.FieldByName(QStringLiteral("itemcode")).SetAsString(QStringLiteral("NOSUCH")),
        EAbort);
    EXPECT_EQ(shown, QStringList { QStringLiteral("New Item") });
}

// A marked column carries the value of the line stored last into each new
// line of the order; after moving to another order the first new line
// starts empty.
TEST_F(POEntryGridTest, MarkedColumnsCarryTheLastStoredLine)
{
    TPOEntry& entry = openOnNewLine();
    entry.LineTitleClick(QStringLiteral("description"));
    EXPECT_EQ(entry.CarriedLineFields(), QStringList { QStringLiteral("description") });
    TDataSet& lines = entry.Data().PODetail;
    lines.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Gravel 20mm"));
    lines.Post();
    lines.Append();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("description")).AsString(), QStringLiteral("Gravel 20mm"));
    lines.Cancel();

    entry.NewClick();
    entry.Data().POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("200"));
    entry.Data().POHeader.Post();
    lines.Append();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("description")).AsString(), QString());
    lines.Cancel();
}

// While the account or equipment cost code list is open, typed characters
// enter the code from the right: the sample company's accounts are 11 long in
// keys of 25, its equipment cost codes 4 in 12, so an entry begun afresh keeps
// 14 and 8 places. A blank in the equipment cost code list starts afresh.
TEST_F(POEntryGridTest, AccountAndEquipmentCostCodeListsFillFromTheRight)
{
    TPOEntry& entry = openOnNewLine();
    const auto typeInto = [&](const char* field, const QString& keys) {
        focusColumn(QLatin1String(field));
        auto* list = qobject_cast<QComboBox*>(entry.PODetailGrid->DropDownCurrentCell());
        EXPECT_NE(list, nullptr);
        if (list == nullptr)
            return QString();
        list->setEditText(QString());
        QTest::keyClicks(QApplication::activePopupWidget()->focusWidget(), keys);
        const QString text = list->currentText();
        list->hidePopup();
        QTest::keyClick(list, Qt::Key_Escape);
        return text;
    };
    // The key fills its whole width from the right; an account's blank is no
    // part of it, an equipment cost code's starts afresh.
    EXPECT_EQ(typeInto("glaccount", QStringLiteral("12")), QStringLiteral("12").rightJustified(GLAccountKeyWidth));
    EXPECT_EQ(typeInto("glaccount", QStringLiteral("1 2")), QStringLiteral("12").rightJustified(GLAccountKeyWidth));
    EXPECT_EQ(
        typeInto("equipcostcode", QStringLiteral("5 7")), QStringLiteral("7").rightJustified(EqCostCodeKeyWidth));
}

// The keys that store a line and start the next: Down on the typed last line,
// Enter or Tab past the last column. The stored lines keep showing their
// values while the new one is typed.
TEST_F(POEntryGridTest, KeysStoreTheTypedLineAndStartTheNext)
{
    QApplication::setActiveWindow(&area);
    TPOEntry& entry = openOnNewLine();
    entry.PODetailGrid->SetSelected(
        { QStringLiteral("description\t30\tDescription"), QStringLiteral("m1\t10\tm1") });
    TDataSet& lines = entry.Data().PODetail;
    QTableView& view = entry.PODetailGrid->View();
    const auto shownDescription
        = [&](int row) { return entry.PODetailGrid->Model().index(row, 0).data().toString(); };
    const auto expectNewLineAfter = [&](int stored) {
        EXPECT_EQ(lines.RecordCount(), stored);
        EXPECT_EQ(lines.State(), TDataSetState::dsInsert);
        EXPECT_EQ(view.currentIndex().row(), stored);
    };

    lines.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Gravel 20mm"));
    focusColumn(QStringLiteral("m1"));
    QTest::keyClick(&view, Qt::Key_1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    expectNewLineAfter(1);
    // Down on a new line nothing was typed into keeps it.
    QTest::keyClick(&view, Qt::Key_Down);
    expectNewLineAfter(1);

    // Enter past the last column, then Tab from an open editor: each stores
    // the line and starts the next one in the first column.
    lines.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Sand"));
    focusColumn(QStringLiteral("m1"));
    QTest::keyClick(&view, Qt::Key_Return);
    expectNewLineAfter(2);
    EXPECT_EQ(view.currentIndex().column(), 0);
    lines.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Cement"));
    focusColumn(QStringLiteral("m1"));
    QTest::keyClick(&view, Qt::Key_3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    expectNewLineAfter(3);
    EXPECT_EQ(view.currentIndex().column(), 0);

    // While the new line is typed the stored lines show their values.
    lines.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Lime"));
    const QStringList expected { "Gravel 20mm", "Sand", "Cement", "Lime" };
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(shownDescription(row), expected.at(row)) << row;
    CaptureForReview(entry, QStringLiteral("po-entry-lines-while-typing"));
    lines.Cancel();
    // And while a stored line is edited.
    lines.First();
    lines.Edit();
    lines.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Gravel 10mm"));
    EXPECT_EQ(shownDescription(0), QStringLiteral("Gravel 10mm"));
    EXPECT_EQ(shownDescription(2), QStringLiteral("Cement"));
    lines.Cancel();
}

// Typing into a cell replaces its text; the description's editor too.
TEST_F(POEntryGridTest, TypingIntoACellReplacesItsText)
{
    QApplication::setActiveWindow(&area);
    TPOEntry& entry = openOnNewLine();
    TDataSet& lines = entry.Data().PODetail;
    QTableView& view = entry.PODetailGrid->View();
    lines.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Wall Framing"));
    lines.FieldByName(QStringLiteral("m1")).SetAsFloat(5);
    for (const char* field : { "description", "m1" }) {
        SCOPED_TRACE(field);
        focusColumn(QLatin1String(field));
        // The first key opens the cell's editor, which takes the next ones.
        QTest::keyClick(&view, Qt::Key_2);
        ASSERT_NE(QApplication::focusWidget(), &view);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
        focusColumn(QStringLiteral("location"));
        EXPECT_EQ(lines.FieldByName(QLatin1String(field)).AsString().trimmed(), QStringLiteral("27"));
    }
}

}
