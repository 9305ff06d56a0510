// A clerk's first order in the Enter Orders window on the sample company:
// the number drawn and the vendor address the header takes.

#include "orders/forms/UPOEntry.h"

#include <QApplication>
#include <QMdiArea>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/ui/DBEdit.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

namespace {

class SampleOrderWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area.resize(900, 640);
        area.show();
        QApplication::setActiveWindow(&area);
        window = qobject_cast<TPOEntry*>(OpenPOEntry(area));
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    QString header(const char* field)
    {
        return window->Data().POHeader.FieldByName(QLatin1String(field)).AsString();
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
    TPOEntry* window = nullptr;
};

// The sample's first order is 000001, and Acme's order goes to Acme's own
// address: its alternate addresses are there to be chosen, not taken.
TEST_F(SampleOrderWindowTest, TheFirstOrderIs000001AndTakesTheVendorsOwnAddress)
{
    QTest::keyClick(window->PONumber, Qt::Key_F11);
    EXPECT_EQ(window->PONumber->text(), QStringLiteral("000001"));
    window->Vendor->setFocus();
    QTest::keyClicks(window->Vendor, QStringLiteral("ACME"));
    QTest::keyClick(window->Vendor, Qt::Key_Tab);
    EXPECT_EQ(header("supplier").trimmed(), QStringLiteral("ACME"));
    EXPECT_EQ(header("supname"), QStringLiteral("Acme Lumber & Supply"));
    EXPECT_EQ(header("supadd1"), QStringLiteral("9 Mill Pond Rd"));
    EXPECT_EQ(header("supadd3"), QStringLiteral("Springfield"));
}

}
