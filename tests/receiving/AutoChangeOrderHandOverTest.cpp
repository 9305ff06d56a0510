// The receipt posting's hand-over to "Autogenerate Change Orders" on the
// sample company: the calls posting makes after its commit reach the real
// form, at once or through the form's "Generate " button.

#include "receiving/forms/AutoChangeOrderHandOver.h"

#include <QDate>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "data/ControlSettings.h"
#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "orders/ChangeOrderRecords.h"
#include "orders/forms/UPOVarAuto.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/orders/StoredRows.h"
#include "tests/receiving/ReceiptTestRows.h"

namespace {

using receipttests::appendRow;

// An order completed by a receipt 10 short at 5.00 each.
void shortOrder(const QString& number, int lineNo)
{
    // The revised amount of 100 is the figure that the change order later brings down to 50.
    appendRow("poheader",
        { { "ponumber", number }, { "supplier", "ACME" }, { "potype", "1" }, { "postatus", 5 },
            { "committed", true }, { "porevisedamt", 100.0 }, { "stocklocation", "MAIN" } });
    // 20 ordered at 5.00 make 100 and 10 received make 50, so the completed line leaves 50 that
    // will not come. The tests hand this over as -50.
    appendRow("podetail",
        { { "ponumber", number }, { "polineno", lineNo }, { "itemcode", "ANCHOR-1/2" },
            { "location", "MAIN" }, { "revqtyordered", 20.0 }, { "revextendedvalue", 100.0 },
            { "unitsinsum", 20.0 }, { "qtyrecd", 10.0 }, { "valuereceived", 50.0 }, { "unitsrecinsum", 10.0 },
            { "thistranunitrate", 5.0 }, { "conversionfactor", 1.0 }, { "unitofmeasure", "EA" },
            { "completed", true } });
}

TEST(AutoChangeOrderHandOver, PostingsCallsReachTheForm)
{
    // The scripted dialogs are installed before the company and the forms exist, so that their
    // messages end up in the script and do not wait for a user.
    ScriptedDialogService script;
    const DialogServiceInstallation installation(script);
    OrderEntryCompany company;
    // With tax off, the expected amounts are plain quantity times rate.
    SetTaxInUse(false);
    shortOrder(QStringLiteral("R1"), 9201);
    shortOrder(QStringLiteral("R2"), 9202);
    const QDate receiptDate(2026, 8, 3);
    // The key fields of povar, in the same order as the key values in the lookups below.
    const QString povar = QStringLiteral("ponumber;povarno");

    // Auto-commit with a maximum of 0: the reduction is committed at once.
    {
        AutoChangeOrderHandOver handOver(nullptr, true, 0);
        // RunDialog is not set in this block, as the form does its work without being shown.
        handOver.GenerateChangeOrders({ { QStringLiteral("R1"), -50 } }, receiptDate, false);
        // The unit-rate questions of the same posting go to the same form.
        handOver.CompleteUnitRateOrder(QStringLiteral("R2"));
    }
    EXPECT_EQ(storedrows::storedValue(
                  "povar", povar, { QStringLiteral("R1"), orders::ChangeOrderNumberText(1) }, "povaramount")
                  .toDouble(),
        -50.0);
    // Status 2 is what the automatic commit leaves. The order generated below without it stays at
    // 1.
    EXPECT_EQ(storedrows::storedValue(
                  "povar", povar, { QStringLiteral("R1"), orders::ChangeOrderNumberText(1) }, "postatus")
                  .toInt(),
        2);
    EXPECT_EQ(storedrows::storedValue(
                  "povar", povar, { QStringLiteral("R1"), orders::ChangeOrderNumberText(1) }, "povardate")
                  .toDate(),
        receiptDate);
    // 100 - 50: committing the change order also carries the reduction into the order header.
    EXPECT_EQ(storedrows::storedValue(
                  "poheader", QStringLiteral("ponumber"), { QStringLiteral("R1") }, "porevisedamt")
                  .toDouble(),
        50.0);
    // R2 went to the form for its unit-rate questions and does not add to the number generated.
    EXPECT_EQ(script.messages().last(), QStringLiteral("1 change order has been generated."));

    // The form shown: "Generate " runs it and the list shows the outcome.
    {
        AutoChangeOrderHandOver handOver(nullptr, false, 0);
        QStringList statuses;
        // This runs inside GenerateChangeOrders in place of the user. The cast to a reference
        // throws if a form of another type is passed.
        handOver.RunDialog = [&statuses](QDialog& dialog) {
            auto& form = dynamic_cast<TPOVarAuto&>(dialog);
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Autogenerate Change Orders"));
            EXPECT_EQ(form.Orderlist->item(0, 1)->text(), QStringLiteral("-50.00"));
            QPushButton* generate = nullptr;
            // The button is found by its caption, and the trailing space is part of it.
            for (QPushButton* button : form.findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Generate "))
                    generate = button;
            // EXPECT is used because ASSERT can't return from a lambda that has a result, so the
            // pointer is tested again before the click.
            EXPECT_NE(generate, nullptr);
            if (generate != nullptr)
                generate->click();
            statuses << form.Orderlist->item(0, 2)->text();
            return form.result();
        };
        // The order number is given in lower case, and the change order is still stored under R2,
        // as the lookup below shows.
        handOver.GenerateChangeOrders({ { QStringLiteral("r2"), -50 } }, receiptDate, true);
        // The list would be empty had the dialog not been run, so this also proves that the form
        // was shown.
        EXPECT_EQ(statuses, QStringList { orders::kChangeOrderCreated });
    }
    EXPECT_EQ(storedrows::storedValue(
                  "povar", povar, { QStringLiteral("R2"), orders::ChangeOrderNumberText(1) }, "postatus")
                  .toInt(),
        1);
    EXPECT_EQ(script.failures(), QStringList());
}

}
