// "Cop&y" in order entry: the order picker, the copy dialog and the refusals,
// on the sample company.
#include "orders/forms/UPOEntry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/forms/UJobLookup.h"
#include "orders/forms/UPOEntryCopyPO.h"
#include "orders/forms/UPOLookup.h"
#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

class POEntryCopyTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (window)
            window->close();
        EXPECT_EQ(script.failures(), QStringList());
    }

    // An order of Acme with one job line on job 24-1002; returns its number.
    QString orderWithJobLine()
    {
        window->NewClick();
        TDataSet& header = window->Data().POHeader;
        header.FieldByName(QStringLiteral("supplier")).SetAsString(QStringLiteral("ACME"));
        header.Post();
        TDataSet& lines = window->Data().PODetail;
        lines.Append();
        lines.FieldByName(QStringLiteral("job")).SetAsString(QStringLiteral("24-1002"));
        lines.FieldByName(QStringLiteral("costcode")).SetAsString(QStringLiteral("06-10-100"));
        lines.FieldByName(QStringLiteral("category")).SetAsString(QStringLiteral("MAT"));
        lines.FieldByName(QStringLiteral("description"))
            .SetAsString(QStringLiteral("2x6x10 SPF framing lumber"));
        lines.FieldByName(QStringLiteral("origqtyordered")).SetAsFloat(120);
        lines.FieldByName(QStringLiteral("unitrate")).SetAsFloat(6.85);
        lines.Post();
        return header.FieldByName(QStringLiteral("ponumber")).AsString();
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
    TPOEntry* window = nullptr;
};

// The order on screen cannot be its own source; another order's lines come
// over with the job named in the copy dialog.
TEST_F(POEntryCopyTest, CopyFillsTheOrderFromAnotherWithTheJobReplaced)
{
    window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
    const QString source = orderWithJobLine();
    QString pick = source;
    window->RunDialog = [&pick](QDialog& dialog) {
        if (auto* picker = qobject_cast<TPOOrderLookup*>(&dialog)) {
            EXPECT_TRUE(picker->Orders.Locate(QStringLiteral("ponumber"), pick));
            picker->done(QDialog::Accepted);
        }
        if (auto* copy = qobject_cast<TPOEntryCopyPO*>(&dialog)) {
            copy->Job->setCurrentText(QStringLiteral("24-1003"));
            copy->OKClick();
        }
        return dialog.result();
    };
    try {
        window->CopyClick();
        ADD_FAILURE() << "copying an order to itself was not refused";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("You cannot copy a PO to itself!"));
    }

    orderWithJobLine();
    script.answer(DialogButton::Yes, QStringLiteral("Would you like to reprice items while copying?"));
    window->CopyClick();
    TDataSet& lines = window->Data().PODetail;
    EXPECT_EQ(lines.RecordCount(), 2);
    lines.Last();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("job")).AsString(), FormatJob(QStringLiteral("24-1003")));
    EXPECT_DOUBLE_EQ(lines.FieldByName(QStringLiteral("origextendedvalue")).AsFloat(), 822.0);
    EXPECT_DOUBLE_EQ(window->Data().POHeader.FieldByName(QStringLiteral("poorigamount")).AsFloat(), 1644.0);
}

// The copy dialog keeps the user in the job box while the job does not exist.
TEST_F(POEntryCopyTest, CopyDialogRefusesAnUnknownJob)
{
    bool copied = false;
    TPOEntryCopyPO dialog(
        QStringLiteral("1"), [&copied](const QString&, const QString&, const auto&) { copied = true; });
    dialog.Job->setCurrentText(QStringLiteral("99-9999"));
    dialog.OKClick();
    EXPECT_FALSE(copied);
    EXPECT_EQ(script.messages(), QStringList { QStringLiteral("Job does not exist!") });
    dialog.Job->setCurrentText(QStringLiteral("24-1002"));
    dialog.OKClick();
    EXPECT_TRUE(copied);
    EXPECT_EQ(dialog.Job->currentText(), QStringLiteral("24-1002"));
}

// The job box shows the job as the host does, whether typed without its
// separator or chosen in the picker; the copy takes its key form.
TEST_F(POEntryCopyTest, CopyDialogShowsTheJobAsTheHost)
{
    QString copiedJob;
    TPOEntryCopyPO dialog(
        QStringLiteral("1"), [&copiedJob](const QString& job, const QString&, const auto&) { copiedJob = job; });
    dialog.Job->setCurrentText(QStringLiteral("241003"));
    ASSERT_TRUE(dialog.JobExit());
    EXPECT_EQ(dialog.Job->currentText(), QStringLiteral("24-1003"));

    dialog.Job->setCurrentText(QString());
    dialog.RunDialog = [](QDialog& picker) {
        EXPECT_NE(dynamic_cast<TJobLookup*>(&picker), nullptr);
        LookupJobCode = FormatJob(QStringLiteral("24-1003"));
        return int(QDialog::Accepted);
    };
    dialog.JobDropDown();
    EXPECT_EQ(dialog.Job->currentText(), QStringLiteral("24-1003"));
    dialog.OKClick();
    EXPECT_EQ(copiedJob, FormatJob(QStringLiteral("24-1003")));
}

// The vendor filter quotes the vendor: a quote in its code is a value.
TEST_F(POEntryCopyTest, SameVendorFilterQuotesTheVendor)
{
    company.appendOrder({ { "ponumber", QStringLiteral("9001") }, { "supplier", QStringLiteral("ACME") } });
    company.appendOrder({ { "ponumber", QStringLiteral("9002") }, { "supplier", QStringLiteral("200") } });
    {
        TPOOrderLookup picker(QStringLiteral("ACME"));
        EXPECT_FALSE(picker.SameVendor->isHidden());
        picker.SameVendor->setChecked(true);
        EXPECT_EQ(picker.Orders.RecordCount(), 1);
    }
    TPOOrderLookup picker(QStringLiteral("O'NEIL' or supplier<>'"));
    picker.SameVendor->setChecked(true);
    EXPECT_EQ(picker.Orders.RecordCount(), 0);
    picker.SameVendor->setChecked(false);
    EXPECT_EQ(picker.Orders.RecordCount(), 2);
}

}
