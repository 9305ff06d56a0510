// The guide's walk-through of the pickers on the sample company: the job
// picker from the line grid, the item picker on Acme's items (its picture for
// docs/guide/orders.md), and a new item code that the line takes after "New Item".
#include "orders/forms/UPOEntry.h"

#include <QLineEdit>
#include <QMdiArea>

#include <gtest/gtest.h>

#include "data/forms/UAddIVItem.h"
#include "data/forms/UItemLookup.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/forms/UJobLookup.h"
#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "shell/UserRights.h"
#include "tests/orders/OrderEntryCompany.h"

TEST(SamplePickersWalkThrough, JobAndItemPickersAndANewItemOnAcmesOrder)
{
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    RecordCommandRight(QStringLiteral("po8"), true);
    QMdiArea area;
    area.resize(1100, 700);
    area.show();
    auto* window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    ASSERT_NE(window, nullptr);
    window->NewClick();
    window->Data().POHeader.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
    window->Data().POHeader.Post();
    TDataSet& lines = window->Data().PODetail;
    lines.Append();

    // F4 on the job column: the job typed as the host shows it.
    window->RunDialog = [](QDialog& dialog) {
        auto* picker = qobject_cast<TJobLookup*>(&dialog);
        EXPECT_NE(picker, nullptr);
        if (picker) {
            picker->SetSearchText(QStringLiteral("24-1002"));
            // The list shows the job as the host does.
            const DataSetModel& jobs = picker->Grid->Model();
            EXPECT_EQ(jobs.index(jobs.CurrentRow(), jobs.ColumnOf(QStringLiteral("JOB"))).data().toString(),
                QStringLiteral("24-1002"));
            picker->accept();
        }
        return dialog.result();
    };
    window->PODetailGrid->SetSelectedField(QStringLiteral("job"));
    window->LineColumnF4();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("job")).AsString(), FormatJob(QStringLiteral("24-1002")));
    lines.Cancel();

    // F4 on the item column: Acme's items, found as typed.
    lines.Append();
    window->RunDialog = [](QDialog& dialog) {
        auto* picker = qobject_cast<TItemLookup*>(&dialog);
        EXPECT_NE(picker, nullptr);
        if (picker) {
            picker->resize(640, 420);
            picker->show();
            EXPECT_EQ(picker->CurrentView(), TItemLookup::VendorsItems);
            picker->SetSearchText(QStringLiteral("STUD"));
            CaptureForReview(*picker, QStringLiteral("item-picker"));
            picker->accept();
        }
        return dialog.result();
    };
    window->PODetailGrid->SetSelectedField(QStringLiteral("itemcode"));
    window->LineColumnF4();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("itemcode")).AsString(), QStringLiteral("STUD-2X4"));
    lines.Cancel();

    // A new item code: "New Item" adds it and the line takes it.
    lines.Append();
    window->RunDialog = [](QDialog& dialog) {
        auto* newItem = qobject_cast<TAddIVItem*>(&dialog);
        EXPECT_NE(newItem, nullptr);
        if (newItem) {
            newItem->Description->setText(QStringLiteral("16d Common Nail, 50 lb box"));
            newItem->OKClick();
        }
        return dialog.result();
    };
    script.answer(
        DialogButton::Ok, QStringLiteral("Item NAIL-16D does not exist. Would you like to add it?"));
    lines.FieldByName(QStringLiteral("itemcode")).SetAsString(QStringLiteral("NAIL-16D"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("itemcode")).AsString(), QStringLiteral("NAIL-16D"));
    lines.FieldByName(QStringLiteral("origqtyordered")).SetAsFloat(4);
    lines.Post();
    EXPECT_EQ(script.failures(), QStringList());
    window->close();
    ForgetCommandRights();
}
