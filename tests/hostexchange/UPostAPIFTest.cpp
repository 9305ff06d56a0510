// "Send Invoices To Accounts Payable" on the sample company, offscreen: the
// window claims the invoices' posting flag, keeps "Send Item Code to AP as
// Billing Standard Item" in the company settings, and Post sends the posted
// invoice while one for an order the host has not committed is held back
// and named; the host's Accounts Payable is started and the window closes.
// A send that finds nothing writes an empty file and says so.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/host/KQGlobals.h"
#include "host/HostInstallation.h"
#include "hostexchange/ImportFiles.h"
#include "hostexchange/forms/UPostAPIF.h"
#include "platform/core/Errors.h"
#include "platform/db/FormatSettings.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/ui/Help.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/hostexchange/SendFixture.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

// Drives the window with its surroundings replaced: a script stands in for the dialogs, the
// launcher records requests, and the offer to import automatically is stubbed. A sending test
// clicks Post and calls settle(), after which window is null because the form has been deleted;
// messages, file and launch requests are then compared.
class UPostAPIFTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The short date format is global and is set before the window exists, from the sample
        // company's own style.
        FormatSettings::SetShortDateFormat(sendfixture::dateFormatOfStyle(
            HostInstallation::fromRegistry()->dateStyle(company.sample.companyFolder)));
        QFile::remove(file());
        window = qobject_cast<TPostAPIF*>(CreatePostAPIF(nullptr));
        ASSERT_NE(window, nullptr);
        window->OfferAutoImport = [](const QStringList&, bool&) { return true; };
        window->show();
    }
    void TearDown() override
    {
        // After a send the form is already gone and the QPointer is null, so this delete does
        // nothing; otherwise it destroys the window still open. Either way that happens before the
        // script's failures are read.
        delete window.data();
        EXPECT_EQ(script.failures(), QStringList());
    }
    QString file() const { return ImportFiles::Path(ExportFileFolder, QStringLiteral("APInv.txt")); }
    // A form closed through a deferred delete stays alive until that event is delivered.
    // Delivering it here makes window.isNull() true without running an event loop.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void appendInvoice(const QString& invoice, const QString& order, int lineNo)
    {
        sendfixture::append("apinhead", { { "supplier", "ACME" }, { "invoiceno", invoice }, { "posted", true } });
        sendfixture::append("apintrans", { { "invoicelineno", lineNo }, { "invoiceno", invoice }, { "supplier", "ACME" },
            { "ponumber", order }, { "poline", 1 }, { "valuereceived", 150.0 } });
    }

    OrderEntryCompany company;
    ScriptedDialogService script;
    RecordingDesktopLauncher launcher;
    QPointer<TPostAPIF> window;
};

TEST_F(UPostAPIFTest, SendsAndNamesTheHeldBackInvoice)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Send Invoices To Accounts Payable"));
    EXPECT_TRUE(PostingFlagSet(*GFDM, PostingFlag::SendInvoices));
    // The flag claimed by the open window keeps a second one from being created.
    EXPECT_THROW(CreatePostAPIF(nullptr), EAbort);
    if (BillingPresent) {
        QTest::mouseClick(window->SendItems, Qt::LeftButton);
        // The click itself stores the setting, before Post; the null key reads the first control
        // record.
        EXPECT_EQ(sendfixture::value("control", "usebilling", QVariant(), "usebilling").toBool(),
            window->SendItems->isChecked());
    }

    appendInvoice(QStringLiteral("INV-1"), QString(), 1);
    // Order 5555 is not set up anywhere in this test, so INV-2 has no commitment at the host
    // behind it. INV-1 names no order and goes out.
    appendInvoice(QStringLiteral("INV-2"), QStringLiteral("5555"), 2);
    QTest::mouseClick(window->Post, Qt::LeftButton);
    settle();

    EXPECT_TRUE(window.isNull()) << "the window closes after the send";
    EXPECT_FALSE(PostingFlagSet(*GFDM, PostingFlag::SendInvoices));
    const QStringList messages = script.messages();
    ASSERT_GE(messages.size(), 2);
    // Counted from the end, so messages shown earlier do not matter.
    EXPECT_EQ(messages[messages.size() - 2], QStringLiteral("Update to accounting complete"));
    EXPECT_EQ(messages.last(),
        QStringLiteral("The following invoices were not sent as their associated purchase orders\n"
                       "have not been posted to job cost at this time or are not committed in job cost.\n\n"
                       "Vendor ACME Invoice INV-2"));
    QFile sent(file());
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_TRUE(sent.readAll().startsWith("APIF,ACME,\"INV-1\",\"\",150.00,0.00,"));
    ASSERT_EQ(launcher.requests().size(), 1u);
    EXPECT_TRUE(launcher.requests()[0].target.endsWith(QStringLiteral("/kqap")));
}

TEST_F(UPostAPIFTest, F1NamesTheBoxTopicElseTheWindows)
{
    QList<int> topics;
    const HelpViewerInstallation viewer([&topics](int topic) { topics << topic; });
    window->SendItems->setVisible(true); // shown only with the host's billing
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    for (const auto& [control, topic] :
        std::vector<std::pair<QWidget*, int>> { { window->SendItems, 1512 }, { window->PrttoFile, 1510 } }) {
        // Cleared for each box, so the check sees one key press only. SendItems answers with its
        // own topic 1512, PrttoFile with the window's 1510.
        topics.clear();
        control->setFocus();
        QTest::keyClick(control, Qt::Key_F1);
        EXPECT_EQ(topics, QList<int> { topic }) << control->metaObject()->className();
    }
}

TEST_F(UPostAPIFTest, NothingToSendWritesAnEmptyFile)
{
    QTest::mouseClick(window->Post, Qt::LeftButton);
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(script.messages().last(), QStringLiteral("There were no Invoices to send to Accounts Payable."));
    EXPECT_TRUE(QFile::exists(file()));
    // size() is 0 for a missing file as well, so the existence check before it is needed. SetUp
    // removed any older file, so this one was written by Post.
    EXPECT_EQ(QFile(file()).size(), 0);
    EXPECT_TRUE(launcher.requests().empty());
}

}
