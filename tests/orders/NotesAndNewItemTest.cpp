// Order entry's line notes and file links, and the New Item dialog a line
// offers for an item code the item master lacks, on the sample company.
#include "orders/forms/UPOEntry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/UQZDM.h"
#include "data/forms/UAddIVItem.h"
#include "data/forms/UAttachments.h"
#include "data/forms/UPONoteSelect.h"
#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/ui/ScriptedDialogService.h"
#include "shell/UserRights.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

class NotesAndNewItemTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (window)
            window->close();
        ForgetCommandRights();
        EXPECT_EQ(script.failures(), QStringList());
    }

    TPOEntry& openOnNewLine()
    {
        window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
        window->NewClick();
        window->Data().POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
        window->Data().POHeader.Post();
        window->Data().PODetail.Append();
        return *window;
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
    TPOEntry* window = nullptr;
};

// A new item starts with costing method 1, the company's default tax group
// and the first item class; OK stores it.
TEST_F(NotesAndNewItemTest, NewItemStartsWithTheDefaultsAndIsStoredOnOk)
{
    {
        TAddIVItem dialog(QStringLiteral("NAIL-16D"));
        TDataSet& items = QZDM->Items;
        EXPECT_EQ(items.State(), TDataSetState::dsInsert);
        EXPECT_EQ(dialog.Item->text(), QStringLiteral("NAIL-16D"));
        EXPECT_TRUE(dialog.Item->isReadOnly());
        EXPECT_EQ(items.FieldByName(QStringLiteral("costingmethod")).AsInteger(), 1);
        EXPECT_EQ(dialog.CostingMethod->currentText(), QStringLiteral("Avg Cost"));
        EXPECT_EQ(items.FieldByName(QStringLiteral("taxgroup")).AsString(), CtlDefaultTaxGroup);
        EXPECT_EQ(items.FieldByName(QStringLiteral("class")).AsString(), QStringLiteral("CONCRETE"));
        EXPECT_EQ(dialog.TaxGroup->isHidden(), !TaxInUse());
        dialog.Description->setText(QStringLiteral("16d Common Nail, 50 lb"));
        dialog.ItemClass->setCurrentText(QStringLiteral("fasten"));
        dialog.OKClick();
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    }
    TtbTable items(&QZDM->KQDATA);
    items.SetTableName(QZDM->Items.TableName());
    items.Open();
    ASSERT_TRUE(items.Locate(QStringLiteral("itemcode"), QStringLiteral("NAIL-16D")));
    EXPECT_EQ(items.FieldByName(QStringLiteral("class")).AsString(), QStringLiteral("FASTEN"));
    EXPECT_EQ(items.FieldByName(QStringLiteral("itemdescription")).AsString(),
        QStringLiteral("16d Common Nail, 50 lb"));
}

// An item code that exists already is refused by the store: the record stays
// unposted and the dialog open; Cancel drops it.
TEST_F(NotesAndNewItemTest, DuplicateItemCodeIsRefusedAndLeftUnposted)
{
    TAddIVItem dialog(QStringLiteral("PLY-3/4"));
    EXPECT_THROW(dialog.OKClick(), EDatabaseError);
    EXPECT_EQ(QZDM->Items.State(), TDataSetState::dsInsert);
    EXPECT_NE(dialog.result(), int(QDialog::Accepted));
    dialog.reject();
    EXPECT_EQ(QZDM->Items.State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(QZDM->Items.Locate(QStringLiteral("itemdescription"), QString()));
}

// A tax group the host does not have is refused with its message.
TEST_F(NotesAndNewItemTest, UnknownTaxGroupIsRefused)
{
    if (!TaxInUse())
        GTEST_SKIP() << "the sample company keeps no tax groups";
    TAddIVItem dialog(QStringLiteral("NAIL-8D"));
    dialog.TaxGroup->setCurrentText(QStringLiteral("NOPE"));
    EXPECT_THROW(dialog.OKClick(), EAbort);
    EXPECT_EQ(script.messages(),
        QStringList {
            QStringLiteral("Tax Group not valid ,\n Please make a selection from the dropdown list") });
    EXPECT_EQ(dialog.TaxGroup->currentText(), QString());
}

// The line note: a file linked in the line's notes sets its notes flag; with
// the link deleted again the flag is cleared.
TEST_F(NotesAndNewItemTest, LineNoteWithAFileLinkSetsTheNotesFlag)
{
    TPOEntry& entry = openOnNewLine();
    TDataSet& lines = entry.Data().PODetail;
    lines.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("Plywood"));
    lines.Post();
    QTemporaryDir files;
    const QString drawing = files.filePath(QStringLiteral("drawing.pdf"));
    bool addFile = true;
    entry.RunDialog = [&](QDialog& dialog) {
        if (auto* select = qobject_cast<TPONoteSelect*>(&dialog))
            select->Choices->setCurrentRow(1);
        if (auto* notes = qobject_cast<TAttachments*>(&dialog)) {
            EXPECT_EQ(notes->windowTitle(), QStringLiteral("Order Line Note"));
            notes->IsNetworkFile = [](const QString&) { return true; };
            notes->show();
            if (addFile) {
                script.openFile(drawing);
                notes->AddClick();
            } else {
                notes->SelectFile(drawing);
                script.answer(DialogButton::Ok, QStringLiteral("delete the link"));
                notes->DeleteClick();
            }
        }
        return int(QDialog::Accepted);
    };
    entry.NotesClick();
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("notesflag")).AsBoolean());
    lines.Post();
    addFile = false;
    entry.NotesClick();
    EXPECT_FALSE(lines.FieldByName(QStringLiteral("notesflag")).AsBoolean());
}

}
