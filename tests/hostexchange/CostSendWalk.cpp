/*
 * Drives the cost send window by mouse clicks and checks its state after each step. The window is
 * held in a QPointer, which turns null once the window is deleted, so closing it can be checked
 * without touching a dead object.
 */
#include "tests/hostexchange/CostSendWalk.h"

#include <QCoreApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "host/HostInstallation.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/hostexchange/SendFixture.h"

namespace costsendwalk {

void UseHostDateFormat(const QString& companyFolder)
{
    FormatSettings::SetShortDateFormat(
        sendfixture::dateFormatOfStyle(HostInstallation::fromRegistry()->dateStyle(companyFolder)));
}

QPointer<TPostIC> OpenCostSend()
{
    QPointer<TPostIC> window = qobject_cast<TPostIC*>(CreatePostIC(nullptr));
    if (window.isNull())
        return window;
    window->OfferAutoImport = [](const QStringList&, bool&) { return true; };
    window->show();
    return window;
}

void PrintAndPost(QPointer<TPostIC>& window, ScriptedDialogService& script)
{
    QTest::mouseClick(window->Post, Qt::LeftButton);
    EXPECT_FALSE(window.isNull());
    EXPECT_TRUE(script.messages().contains(QStringLiteral("You must print your posting journal before posting.")));

    QTest::mouseClick(window->Printjnl, Qt::LeftButton); // printed, whether or not a printer took it
    EXPECT_TRUE(window->JournalPrinted());
    QTest::mouseClick(window->Post, Qt::LeftButton);
    // Deferred deletions wait for an event loop, so they are carried out here by hand; otherwise
    // the pointer could still be set at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "the window closes after the send";
}

}
