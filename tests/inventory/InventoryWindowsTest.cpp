// The item classes and location windows on the sample company, offscreen:
// the walk-through of the README, closing with a change that cannot be
// stored, and the quick-add item dialog's class button.

#include "inventory/forms/UCategories.h"
#include "inventory/forms/ULocMaint.h"
#include "inventory/forms/UPostST.h"
#include "inventory/forms/UStkPrep.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/forms/ListEditor.h"
#include "data/forms/UAddIVItem.h"
#include "inventory/PhysicalCounts.h"
#include "platform/db/Table.h"
#include "platform/report/PrinterService.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/RecordView.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/Screenshot.h"
#include "shell/ControlSettingsRules.h"
#include "shell/TaskWindows.h"
#include "shell/UControl.h"
#include "shell/UserRights.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

class InventoryWindowsTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    QString stored(const char* file, const QString& keyField, const QString& key, const char* field)
    {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QLatin1String(file));
        rows.Open();
        if (!rows.Locate(keyField, key, loCaseInsensitive))
            return QStringLiteral("(none)");
        return rows.FieldByName(QLatin1String(field)).AsString();
    }

    OrderEntryCompany company;
    ScriptedDialogService script;
};

TEST_F(InventoryWindowsTest, ANewClassIsStoredWithItsAccountInKeyForm)
{
    auto* window = new TCategories(QZDM->KQDATA);
    window->show();
    QStringList titles;
    for (const GridColumn& column : window->Editor->Grid->Columns())
        titles << column.title;
    EXPECT_EQ(titles,
        (QStringList { QStringLiteral("Class"), QStringLiteral("Description"), QStringLiteral("Stock Acct"),
            QStringLiteral("Rev Acct"), QStringLiteral("Tax Group"), QStringLiteral("COGS Acct"),
            QStringLiteral("Synchronize with SM") }));
    // The sample's classes show as they are stored.
    EXPECT_EQ(
        window->Table.FieldByName(QStringLiteral("stockaccount")).AsString(), QStringLiteral("   1400000"));
    window->Editor->AddClick();
    window->Table.FieldByName(QStringLiteral("class")).SetAsString(QStringLiteral("BOLTS"));
    window->Table.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Bolts and Nuts"));
    window->Table.FieldByName(QStringLiteral("stockaccount")).SetAsString(QStringLiteral("14000.00"));
    CaptureForReview(*window, QStringLiteral("item-classes"));
    EXPECT_TRUE(window->close());
    EXPECT_EQ(stored("icclass", QStringLiteral("class"), QStringLiteral("BOLTS"), "stockaccount"),
        QStringLiteral("   1400000"));
}

TEST_F(InventoryWindowsTest, ClosingWithAChangeThatCannotBeStoredLetsTheUserStayOrDiscard)
{
    auto* window = new TCategories(QZDM->KQDATA);
    window->show();
    window->Editor->AddClick();
    window->Table.FieldByName(QStringLiteral("class")).SetAsString(QStringLiteral("FASTEN"));
    window->Table.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Twice"));
    script.answer(DialogButton::No, QStringLiteral("another class has this code"));
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    script.answer(DialogButton::Yes, QStringLiteral("Discard this change"));
    EXPECT_TRUE(window->close());
    EXPECT_EQ(stored("icclass", QStringLiteral("class"), QStringLiteral("FASTEN"), "description"),
        QStringLiteral("Anchors and Fasteners"));
}

TEST_F(InventoryWindowsTest, ALocationIsAddedWithItsPrefixAndShownInItsRecordView)
{
    auto* window = new TLocMaint(QZDM->KQDATA);
    window->show();
    window->Editor->AddClick();
    window->Table.FieldByName(QStringLiteral("location")).SetAsString(QStringLiteral("prop"));
    window->Table.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Property Store"));
    window->Table.FieldByName(QStringLiteral("prefix")).SetAsString(QStringLiteral("0210"));
    int viewed = 0;
    window->RunDialog = [&viewed](QDialog& dialog) {
        auto& view = dynamic_cast<TRecordView&>(dialog);
        EXPECT_EQ(view.ValueBox(0)->text().trimmed(), QStringLiteral("PROP"));
        ++viewed;
        return int(QDialog::Rejected);
    };
    window->Editor->Grid->OnIndicatorClick();
    EXPECT_EQ(viewed, 1);
    CaptureForReview(*window, QStringLiteral("location-setup"));
    EXPECT_TRUE(window->close());
    EXPECT_EQ(stored("location", QStringLiteral("location"), QStringLiteral("PROP"), "prefix"),
        QStringLiteral("0210").rightJustified(20));

    // With prefixes in use, a location without one is refused on closing.
    window = new TLocMaint(QZDM->KQDATA);
    window->show();
    window->Editor->AddClick();
    window->Table.FieldByName(QStringLiteral("location")).SetAsString(QStringLiteral("BARE"));
    script.answer(DialogButton::Yes, QStringLiteral("Prefix can not be blank"));
    EXPECT_TRUE(window->close());
    EXPECT_EQ(stored("location", QStringLiteral("location"), QStringLiteral("BARE"), "location"),
        QStringLiteral("(none)"));
}

// The class button of the quick-add item dialog opens the item classes
// window modally under the right po9; the dialog's list then holds a class
// added there.
TEST_F(InventoryWindowsTest, TheQuickAddClassButtonOpensTheClassesWindow)
{
    RegisterTaskWindow(
        QStringLiteral("TCategories"), [](QWidget* owner) { return new TCategories(QZDM->KQDATA, owner); });
    for (const bool allowed : { false, true }) {
        SCOPED_TRACE(allowed);
        RecordCommandRight(QStringLiteral("po9"), allowed);
        TAddIVItem dialog(QStringLiteral("NEW-1"));
        OfferItemClasses(dialog);
        EXPECT_EQ(dialog.ItemClassBtn->isEnabled(), allowed);
    }
    TAddIVItem dialog(QStringLiteral("NEW-1"));
    OfferItemClasses(dialog);
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* classes = qobject_cast<TCategories*>(top); classes != nullptr && classes->isVisible()) {
                seen = classes->isModal();
                classes->Editor->AddClick();
                classes->Table.FieldByName(QStringLiteral("class")).SetAsString(QStringLiteral("BOLTS"));
                classes->close();
            }
    });
    dialog.ItemClassBtn->click();
    EXPECT_TRUE(seen);
    EXPECT_GE(dialog.ItemClass->findText(QStringLiteral("BOLTS")), 0);
    RegisterTaskWindow(QStringLiteral("TCategories"), {});
    ForgetCommandRights();
}

// The settings editor's location button opens Location Setup modally; the
// location added there is in the editor's list once it closes.
TEST_F(InventoryWindowsTest, ALocationAddedFromTheSettingsEditorJoinsItsList)
{
    RegisterTaskWindow(
        QStringLiteral("TLocMaint"), [](QWidget* owner) { return new TLocMaint(QZDM->KQDATA, owner); });
    ASSERT_TRUE(ControlSettingsEditor::ClaimLock(*GFDM));
    report::RecordingPrinterService printers { { QStringLiteral("Office") } };
    TControlForm form(*QZDM, *GFDM);
    form.CanMaintainLocations = [] { return true; };
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* locations = qobject_cast<TLocMaint*>(top);
                locations != nullptr && locations->isVisible()) {
                seen = locations->isModal();
                locations->Editor->AddClick();
                locations->Table.FieldByName(QStringLiteral("location")).SetAsString(QStringLiteral("PROP"));
                locations->Table.FieldByName(QStringLiteral("prefix")).SetAsString(QStringLiteral("0210"));
                locations->close();
            }
    });
    form.findChild<QPushButton*>(QStringLiteral("LocationBtn"))->click();
    EXPECT_TRUE(seen);
    EXPECT_GE(
        form.findChild<QComboBox*>(QStringLiteral("LocationPicker"))->findText(QStringLiteral("PROP")), 0);
    RegisterTaskWindow(QStringLiteral("TLocMaint"), {});
}

TEST_F(InventoryWindowsTest, PreparingALocationAsksAgainBeforeThrowingAwayItsCounts)
{
    auto* window = new TStockPrepare(*QZDM);
    window->show();
    auto* start = window->findChild<QPushButton*>(QStringLiteral("Start"));
    window->Location->setCurrentText(QString());
    QTest::mouseClick(start, Qt::LeftButton);
    window->Location->setCurrentText(QStringLiteral("MAIN"));
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_TRUE(inventory::LocationPrepared(*QZDM, QStringLiteral("MAIN")));
    EXPECT_EQ(script.messages(),
        (QStringList {
            QStringLiteral("First choose a location."), QStringLiteral("Process completed successfully.") }));

    auto* again = new TStockPrepare(*QZDM);
    again->show();
    again->Location->setCurrentText(QStringLiteral("MAIN"));
    script.answer(DialogButton::No, QStringLiteral("already been prepared"));
    QTest::mouseClick(again->findChild<QPushButton*>(QStringLiteral("Start")), Qt::LeftButton);
    EXPECT_TRUE(again->isVisible());
    delete again;
}

TEST_F(InventoryWindowsTest, PostingACountedLocationBooksTheLossAndEndsTheCount)
{
    inventory::PrepareLocation(*QZDM, QStringLiteral("MAIN"));
    {
        TtbTable rows(&QZDM->KQDATA);
        rows.SetTableName(QStringLiteral("itemlocs"));
        rows.Open();
        ASSERT_TRUE(rows.Locate(QStringLiteral("itemcode;location"),
            QVariantList { QStringLiteral("CEMENT-94"), QStringLiteral("MAIN") }));
        rows.Edit();
        rows.FieldByName(QStringLiteral("stocktakecount")).SetAsString(QStringLiteral("80"));
        rows.Post();
    }
    auto* window = new TPostSt(*QZDM);
    window->show();
    window->Location->setCurrentText(QStringLiteral("MAIN"));
    script.answer(DialogButton::No, QStringLiteral("print your physical variation report"));
    QTest::mouseClick(window->Post, Qt::LeftButton);
    EXPECT_EQ(script.messages().last(), QStringLiteral("Inventory has been updated."));
    EXPECT_FALSE(inventory::LocationPrepared(*QZDM, QStringLiteral("MAIN")));
    EXPECT_EQ(stored("itemlocs", QStringLiteral("itemcode"), QStringLiteral("CEMENT-94"), "stocktakecount"),
        QString());
    EXPECT_TRUE(stored("ictrans", QStringLiteral("transactiontype"), QStringLiteral("3"), "creditac")
                    .endsWith(QStringLiteral("59000.00").remove(QLatin1Char('.'))));
}

}
