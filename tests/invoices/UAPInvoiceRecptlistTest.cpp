// "Receipts List " and "Receipt Details" offscreen, opened through the
// invoice window's "Add Receipts to Invoice" on the sample company.
#include "invoices/forms/UAPInvoiceRecptlist.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "data/host/KQGlobals.h"
#include "invoices/forms/UAPInvoiceRecptView.h"
#include "platform/ui/DBGrid.h"
#include "tests/invoices/InvoiceWindowFixture.h"

namespace {

// Surrounds the fixture's receipt with three others that must not be offered. Each differs from an
// eligible one in a single respect: 000051 is not posted, 000052 has type 2 and 000053 belongs to
// another vendor.
class ReceiptsListTest : public InvoiceWindowFixture {
protected:
    void SetUp() override
    {
        InvoiceWindowFixture::SetUp();
        appendRow("recheader",
            { { "recnumber", "000051" }, { "supplier", vendor }, { "posted", false }, { "type", 1 } });
        appendRow("recheader",
            { { "recnumber", "000052" }, { "supplier", vendor }, { "posted", true }, { "type", 2 } });
        appendRow("recheader",
            { { "recnumber", "000053" }, { "supplier", FormatVendor(QStringLiteral("BAYSIDE")) },
                { "posted", true }, { "type", 1 } });
        // The receipt covers two orders but gets a line for PO-1001 alone, so the order grid shows
        // two numbers and the detail view one.
        appendRow("recdetail", { { "recnumber", receipt }, { "ponumber", "PO-1001" } });
        appendRow("recdetail", { { "recnumber", receipt }, { "ponumber", "PO-1004" } });
        appendRow("rectrans",
            { { "receiptlineno", 901 }, { "recnumber", receipt }, { "ponumber", "PO-1001" },
                { "job", FormatJob(QStringLiteral("24-1002")) }, { "qtyreceived", 10 },
                { "valuereceived", 150.0 } });
        openInvoice();
    }
    // Reads a grid's column by walking its dataset, which moves the current record to the end.
    // With several rows a test would have to select its row again before using a button that works
    // on the current one. Values are trimmed because key fields are stored padded.
    static QStringList column(TDBGrid& grid, const QString& field)
    {
        QStringList values;
        TDataSet& rows = *grid.DataSource()->DataSet();
        for (rows.First(); !rows.Eof(); rows.Next())
            values << rows.FieldByName(field).AsString().trimmed();
        return values;
    }
    static QStringList titles(const TDBGrid& grid)
    {
        QStringList result;
        for (const GridColumn& c : grid.Columns())
            result << c.title;
        return result;
    }
};

// Two dialogs are nested here: the invoice window shows the list, and the list shows the details
// through its own hook. Both callbacks run inside the clicks that cause them.
TEST_F(ReceiptsListTest, OffersTheVendorsOpenReceiptsViewsOneAndAddsTheChosenOne)
{
    bool listed = false;
    window->RunDialog = [&](QDialog& dialog) {
        auto* list = qobject_cast<TAPInvoiceRecptlist*>(&dialog);
        // A different dialog is turned away here, and the check of listed after the call then
        // reports it.
        if (list == nullptr)
            return int(QDialog::Rejected);
        listed = true;
        list->show();
        EXPECT_EQ(list->windowTitle(), QStringLiteral("Receipts List "));
        EXPECT_EQ(column(*list->ReceiptGrid, QStringLiteral("recnumber")), QStringList { receipt });
        // value(3) is the fourth title, or an empty string when there are fewer columns, so a
        // short list fails the comparison instead of crashing.
        EXPECT_EQ(titles(*list->ReceiptGrid).value(3), QStringLiteral("Delivery Docket"));
        EXPECT_EQ(column(*list->OrderGrid, QStringLiteral("ponumber")),
            (QStringList { QStringLiteral("PO-1001"), QStringLiteral("PO-1004") }));

        bool viewed = false;
        list->RunDialog = [&](QDialog& shown) {
            auto* view = qobject_cast<TAPInvoiceRecptView*>(&shown);
            EXPECT_NE(view, nullptr);
            if (view == nullptr)
                return int(QDialog::Rejected);
            viewed = true;
            EXPECT_EQ(view->windowTitle(), QStringLiteral("Receipt Details"));
            EXPECT_EQ(view->ReceiptNo->text(), receipt);
            // The receipt's value is 384.00 although its line holds 150.00, so this figure does
            // not come from adding up the lines shown.
            EXPECT_EQ(view->Value->text(), QStringLiteral("384.00"));
            EXPECT_EQ(
                column(*view->Lines, QStringLiteral("ponumber")), QStringList { QStringLiteral("PO-1001") });
            const QStringList shownTitles = titles(*view->Lines);
            // The job column is titled with the term held in JobTerm, so the test compares with
            // the variable and not with a fixed word.
            EXPECT_TRUE(shownTitles.contains(JobTerm));
            EXPECT_TRUE(shownTitles.contains(QStringLiteral("Account")));
            return int(QDialog::Accepted);
        };
        list->ViewBtn->click();
        EXPECT_TRUE(viewed);
        // Accepting the details leaves the list open; it is this OK that ends it, and exactly one
        // receipt must then be on the invoice.
        list->OKBtn->click();
        return list->result();
    };
    window->AddReceiptsClick();
    ASSERT_TRUE(listed);
    EXPECT_EQ(window->Data().APINDetail.RecordCount(), 1);
    EXPECT_EQ(window->ReceiptBox->text(), receipt);
}

TEST_F(ReceiptsListTest, TheLineColumnsFollowTheHostsModules)
{
    struct Case {
        bool jc, extras, categories, eq, tax;
        QStringList absent;
    };
    // The settings are globals shared with other tests. They are copied in the order in which the
    // end of the test puts them back by index, so a new one belongs in both places. The loop uses
    // EXPECT only, because an ASSERT would return before they are restored.
    const bool saved[] = { JCPresent, ExtrasInUse, StdCategoriesExist, EQPresent, TaxInUse() };
    // Each case lists the settings and the fields that must then be absent. Without JC all four
    // job fields go, even with extras and categories on; without extras and categories, job and
    // costcode stay.
    const Case cases[] = {
        { true, true, true, true, true, {} },
        { false, true, true, true, true, { "job", "extra", "costcode", "category" } },
        { true, false, false, true, true, { "extra", "category" } },
        { true, true, true, false, false, { "equipment", "equipcostcode", "taxamount", "taxgroup" } },
    };
    for (const Case& c : cases) {
        JCPresent = c.jc;
        ExtrasInUse = c.extras;
        StdCategoriesExist = c.categories;
        EQPresent = c.eq;
        SetTaxInUse(c.tax);
        QStringList fields;
        // A column is described by one text with tabs between its parts, and the first part is the
        // field name.
        for (const QString& line : TAPInvoiceRecptView::LineColumns())
            fields << line.section(QLatin1Char('\t'), 0, 0);
        for (const char* field :
            { "job", "extra", "costcode", "category", "equipment", "equipcostcode", "taxamount", "taxgroup" })
            EXPECT_EQ(fields.contains(QLatin1String(field)), !c.absent.contains(QLatin1String(field)))
                << field;
        // The count catches columns that are not among the eight names tested: 15 with everything
        // on, then 11, 13 and 11. The other seven have to be there in every case.
        EXPECT_EQ(fields.size(), 15 - c.absent.size());
    }
    JCPresent = saved[0];
    ExtrasInUse = saved[1];
    StdCategoriesExist = saved[2];
    EQPresent = saved[3];
    SetTaxInUse(saved[4]);
}

}
