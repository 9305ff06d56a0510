// The custom descriptions window: one workstation at a time, one window per
// program, and a close whose store fails keeps the window and its values.

#include "shell/UCustDesc.h"

#include <QLineEdit>
#include <QMdiArea>

#include <gtest/gtest.h>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "platform/db/FaultInjection.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/shell/SettingsDataFolder.h"

namespace {

class CustDescWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = settingstest::createDataFolder();
        QZDM = std::make_unique<TQZDM>();
        first = std::make_unique<TGFDM>(folder);
        second = std::make_unique<TGFDM>(folder);
    }
    void TearDown() override { QZDM.reset(); }

    ScriptedDialogService script;
    QString folder;
    std::unique_ptr<TGFDM> first, second;
    QMdiArea area;
};

TEST_F(CustDescWindowTest, OneWorkstationAtATime)
{
    TCustDesc* window = CreateCustomDescriptions(QZDM->KQDATA, *first);
    ShowMdiChild(area, window);
    EXPECT_TRUE(PostingFlagSet(*first, PostingFlag::CustomDescriptions));
    // Another workstation is refused and nothing opens there.
    EXPECT_THROW(CreateCustomDescriptions(QZDM->KQDATA, *second), EAbort);
    EXPECT_EQ(script.messages(), QStringList { PostingFlagRefusal(PostingFlag::CustomDescriptions) });
    window->FinishClick();
    EXPECT_FALSE(PostingFlagSet(*second, PostingFlag::CustomDescriptions));
}

TEST_F(CustDescWindowTest, AFailedStoreKeepsTheWindowOpenWithItsValues)
{
    TCustDesc* window = CreateCustomDescriptions(QZDM->KQDATA, *first);
    ShowMdiChild(area, window);
    window->Edit(QStringLiteral("pouser1"))->setText(QStringLiteral("Phase"));
    window->Values().SetText(QStringLiteral("pouser1"), QStringLiteral("Phase"));
    FaultInjection::FailAtWrite(3);
    EXPECT_FALSE(window->close());
    FaultInjection::Clear();
    EXPECT_TRUE(PostingFlagSet(*first, PostingFlag::CustomDescriptions));
    EXPECT_TRUE(datafixture::FirstValue(folder, QStringLiteral("sysdesc"), QStringLiteral("pouser1"))
                    .toString()
                    .trimmed()
                    .isEmpty());
    EXPECT_TRUE(window->close());
    EXPECT_EQ(datafixture::FirstValue(folder, QStringLiteral("sysdesc"), QStringLiteral("pouser1"))
                  .toString()
                  .trimmed(),
        QStringLiteral("Phase"));
    EXPECT_FALSE(PostingFlagSet(*first, PostingFlag::CustomDescriptions));
}

}
