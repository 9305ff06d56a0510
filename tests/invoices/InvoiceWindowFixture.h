#pragma once
// The invoice window on the sample company, offscreen, with a stored invoice
// of ACME that holds one posted delivery-docket receipt: the ground of the
// tests of the window's dialogs. Tests append the receipt's lines before
// openInvoiceWithReceipt.

#include <QMdiArea>
#include <QVariantMap>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "invoices/forms/UApInvoice.h"
#include "platform/db/FieldAccess.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/receiving/ReceiptTestRows.h"

class InvoiceWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        vendor = FormatVendor(QStringLiteral("ACME"));
        appendRow("recheader",
            { { "recnumber", receipt }, { "supplier", vendor }, { "posted", true }, { "type", 1 },
                { "recdate", QDate(2024, 2, 20) }, { "recvalue", 384.0 }, { "reference", "DD-4471" } });
    }
    void TearDown() override
    {
        if (window != nullptr)
            window->FinishClick();
        EXPECT_EQ(script.failures(), QStringList());
    }
    static void appendRow(const char* table, const QVariantMap& values)
    {
        receipttests::appendRow(table, values);
    }
    // Opens the window, stores invoice A-21007 of ACME (or number), without adding the receipt.
    void openInvoice(const QString& number = {})
    {
        area.resize(1000, 700);
        area.show();
        window = new TAPInv(&area);
        ShowMdiChild(area, window);
        APInvData& data = window->Data();
        fieldaccess::fieldOf(data.APINHead, "supplier").SetAsString(QStringLiteral("ACME"));
        fieldaccess::fieldOf(data.APINHead, "invoiceno").SetAsString(number.isEmpty() ? invoiceNumber : number);
        data.APINHead.Post();
    }
    void openInvoiceWithReceipt()
    {
        openInvoice();
        ASSERT_TRUE(window->Data().AddReceipt(receipt));
    }

    const QString receipt = QStringLiteral("000050");
    const QString invoiceNumber = QStringLiteral("A-21007");
    QString vendor;
    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
    TAPInv* window = nullptr;
};
