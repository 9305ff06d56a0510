// A clerk's first order in the Enter Orders window on the sample company:
// the number drawn and the vendor address the header takes.

#include "orders/UPOEntry.h"
#include "orders/UPOVar.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/CaptionFit.h"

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

// At their opening size, in the main window's opening size, the order
// windows show whole captions and several lines.
TEST_F(SampleOrderWindowTest, OrderWindowsOpenWithWholeCaptionsAndSeveralLines)
{
    area.resize(1024, 768);
    auto* changes = new TPOVar(&area);
    ShowMdiChild(area, changes);
    QApplication::processEvents();
    const std::pair<QWidget*, TDBGrid*> windows[]
        = { { window, window->PODetailGrid }, { changes, changes->PODetGrid } };
    for (const auto& [shown, grid] : windows) {
        SCOPED_TRACE(shown->windowTitle().toStdString());
        EXPECT_EQ(CutCaptions(*shown), QStringList());
        const QTableView& lines = grid->View();
        EXPECT_GE(lines.viewport()->height(), 3 * lines.verticalHeader()->defaultSectionSize());
    }
}

}
