// The task windows that close themselves once their work is done (or on
// their Finish), each opened as a child window of the main window's area on
// the sample company and finished as a clerk finishes it: afterwards no
// frame of it is left in the area to take the clicks meant for the windows
// behind.

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "hostexchange/forms/UPostAPIF.h"
#include "hostexchange/forms/UPostIC.h"
#include "hostexchange/forms/UPostPo.h"
#include "hostexchange/forms/USendFrame.h"
#include "inventory/PhysicalCounts.h"
#include "inventory/forms/UIssuesCtrl.h"
#include "inventory/forms/UItemMaster.h"
#include "inventory/forms/UPostST.h"
#include "inventory/forms/UStkPrep.h"
#include "orders/forms/UCommitOrd.h"
#include "orders/forms/UCommitPendingIDFilter.h"
#include "orders/forms/UPOClose.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/MdiHost.h"

namespace {

// One row of the table below. Both steps are functions, so building the table opens nothing; each
// window is made only in its own turn of the loop.
struct Finishing {
    const char* window;
    // Called after that turn's company is built. The lambdas read QZDM at the call and not when
    // the table is filled, which matters because the table comes before any OrderEntryCompany.
    std::function<QWidget*()> open;
    // What the clerk does to finish; the script answers its questions.
    std::function<void(QWidget& window, ScriptedDialogService& script)> finish;
};

// Looks the button up by object name, not by its caption. A failed ASSERT leaves only this helper,
// so the test goes on to its frame count even when the button was not found.
void clickButton(QWidget& window, const char* name)
{
    auto* button = window.findChild<QPushButton*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// A send with nothing to send: asked, told, and the window closes.
void sendNothing(QWidget& window, ScriptedDialogService& script)
{
    // Set before the click, because mouseClick handles the press and release before it returns and
    // the question can come up during it.
    script.answerEvery(QStringLiteral("Are you sure"), DialogButton::Yes);
    // The cast to a reference throws std::bad_cast if the opened window is not a TSendFrame, where
    // a static_cast would go on unchecked.
    QTest::mouseClick(dynamic_cast<TSendFrame&>(window).Post, Qt::LeftButton);
}

}

TEST(SelfClosingWindows, LeaveNoFrameBehind)
{
    const Finishing windows[] = {
        { "Send Purchase Orders to Job Cost", [] { return CreatePostPO(nullptr); }, sendNothing },
        { "Send Invoices to Accounts Payable", [] { return CreatePostAPIF(nullptr); }, sendNothing },
        { "Send Inventory Costs", [] { return CreatePostIC(nullptr); },
            [](QWidget& window, ScriptedDialogService&) { QTest::keyClick(&window, Qt::Key_F3); } },
        { "Close Orders", [] { return new TPOClose; },
            [](QWidget& window, ScriptedDialogService&) { static_cast<TPOClose&>(window).CloseOrdersClick(); } },
        { "Process Pending Orders",
            [] { return new TCommitorders(nullptr, [](TCommitPendingIDFilter&) { return int(QDialog::Accepted); }); },
            [](QWidget& window, ScriptedDialogService&) { QTest::keyClick(&window, Qt::Key_F3); } },
        { "Stock Issues Control", [] { return new TIssuesCtrl(*QZDM); },
            [](QWidget& window, ScriptedDialogService&) { clickButton(window, "Finish"); } },
        { "Prepare for Physical", [] { return new TStockPrepare(*QZDM); },
            [](QWidget& window, ScriptedDialogService&) {
                static_cast<TStockPrepare&>(window).Location->setCurrentText(QStringLiteral("SHOP"));
                clickButton(window, "Start");
            } },
        { "Post Physical",
            [] {
                // Prepares MAIN before the posting window is built, and does so here rather than
                // ahead of the table because it needs the company of this turn. The finish step
                // then picks the same location.
                inventory::PrepareLocation(*QZDM, QStringLiteral("MAIN"));
                return new TPostSt(*QZDM);
            },
            [](QWidget& window, ScriptedDialogService& script) {
                static_cast<TPostSt&>(window).Location->setCurrentText(QStringLiteral("MAIN"));
                script.answer(DialogButton::No, QStringLiteral("print your physical variation report"));
                QTest::mouseClick(static_cast<TPostSt&>(window).Post, Qt::LeftButton);
            } },
        { "Item Master", [] { return new TItemMaster(QZDM->KQDATA); },
            [](QWidget& window, ScriptedDialogService&) { static_cast<TItemMaster&>(window).FinishAction->trigger(); } },
    };
    for (const Finishing& finishing : windows) {
        // Puts the window's name into any failure message of this turn, since all rows share the
        // same checks.
        SCOPED_TRACE(finishing.window);
        // Everything from here to the host is new for each window, so no answers or data carry
        // over. Locals go in reverse order: the host is destroyed before the company, and the
        // script outlasts its installation.
        ScriptedDialogService script;
        DialogServiceInstallation installation { script };
        RecordingDesktopLauncher launcher;
        OrderEntryCompany company;
        MdiHost host { 1200, 800 };
        QMdiArea* area = host.area;
        QMainWindow& main = host.main;
        QApplication::setActiveWindow(&main);

        QWidget* window = finishing.open();
        ASSERT_NE(window, nullptr);
        ShowMdiChild(*area, window);
        // Shows that the frame was there to begin with; without this, a window that never reached
        // the area would pass the count of 0 below.
        ASSERT_EQ(area->subWindowList().size(), 1);
        finishing.finish(*window, script);
        // Qt's processEvents does not by itself carry out deleteLater calls made outside a running
        // event loop, so they are sent by hand. The second round takes up deletions that were
        // asked for while processEvents ran.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(area->subWindowList().size(), 0);
        EXPECT_EQ(script.failures(), QStringList());
    }
}
