// The "Service Management Synchronization" window on the sample company:
// its refusals before anything is written, the remembered choice and a run
// from Start, and View Log through the desktop launcher.

#include "inventory/forms/USMSync.h"

#include <memory>

#include <QButtonGroup>
#include <QDateEdit>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "data/UQZDM.h"
#include "data/host/UKQSMDM.h"
#include "inventory/SMSync.h"
#include "platform/core/Errors.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"

TEST(SMSyncWindow, RefusesIncompleteChoicesThenRunsAndShowsItsLog)
{
    OrderEntryCompany company;
    ScriptedDialogService script;
    const DialogServiceInstallation dialogs(script);
    RecordingDesktopLauncher launcher;

    auto* window = new TSMSync(*QZDM, *KQSMDM);
    window->show();
    // The sample synchronises locations: the dates are open.
    EXPECT_TRUE(window->TransDate->isEnabled());
    ASSERT_EQ(window->SellPrice->buttons().size(), 7);

    QTest::mouseClick(window->SellPrice->button(int(inventory::SMSellPrice::MarkupOnRecentCost)), Qt::LeftButton);
    EXPECT_TRUE(window->MarkUpEdit->isEnabled());
    EXPECT_FALSE(window->PriceListLst->isEnabled());
    try {
        window->StartBtnClick();
        ADD_FAILURE() << "an empty markup was accepted";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "You must enter a markup amount.");
    }
    QTest::mouseClick(window->SellPrice->button(int(inventory::SMSellPrice::PriceList)), Qt::LeftButton);
    EXPECT_THROW(window->StartBtnClick(), Exception);

    QTest::mouseClick(window->SellPrice->button(int(inventory::SMSellPrice::NoSellPrice)), Qt::LeftButton);
    window->StartBtnClick();
    EXPECT_FALSE(window->PB1->isVisible());
    EXPECT_TRUE(window->DataModule().LogLines().join(QLatin1Char('|')).contains(QStringLiteral("PLY-3/4")));

    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
    ASSERT_EQ(launcher.requests().size(), 1u);
    window->close();

    // The choice is remembered for the next window, run as the menu runs
    // it: modal, deleted by its opener.
    auto again = std::make_unique<TSMSync>(*QZDM, *KQSMDM);
    EXPECT_EQ(again->SellPrice->checkedId(), int(inventory::SMSellPrice::NoSellPrice));
    QTimer::singleShot(0, again.get(), [&again] { QTest::mouseClick(again->CloseBtn, Qt::LeftButton); });
    again->exec();
    again.reset();
}
