// The custom descriptions window: one workstation at a time, one window per
// program, and a close whose store fails keeps the window and its values.

#include "shell/UCustDesc.h"

#include <functional>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>

#include <gtest/gtest.h>

#include "data/PostingFlags.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "platform/db/FaultInjection.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/shell/SettingsDataFolder.h"

namespace {

// Two data modules on one folder play two workstations. Windows get their workstation as an
// argument, so the global GFDM is not set here.
class CustDescWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = settingstest::createDataFolder();
        QZDM = std::make_unique<TQZDM>();
        first = std::make_unique<TGFDM>(folder);
        second = std::make_unique<TGFDM>(folder);
    }
    // QZDM is a global and would outlive the fixture if it were not dropped here.
    void TearDown() override { QZDM.reset(); }

    ScriptedDialogService script;
    QString folder;
    std::unique_ptr<TGFDM> first, second;
    // Declared last and so destroyed first, together with its windows, while the workstations they
    // were created on still exist.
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
    // Asked through the second workstation, which shows that the flag is kept in the shared data
    // and not just in the first one's memory.
    EXPECT_FALSE(PostingFlagSet(*second, PostingFlag::CustomDescriptions));
}

// A new company has no item-code size yet: the window opens on the default
// size, refuses a wrong one once per leaving or Finish, and a caption typed
// meanwhile is stored once the size is mended.
TEST_F(CustDescWindowTest, ANewCompanyOpensOnAValidSizeAndKeepsTypedCaptions)
{
    area.resize(700, 650);
    area.show();
    // Focus and typed keys need an active window, so the area is shown and activated before the
    // first key.
    QApplication::setActiveWindow(&area);
    TCustDesc* window = CreateCustomDescriptions(QZDM->KQDATA, *first);
    ShowMdiChild(area, window);
    EXPECT_EQ(window->ItemCodeSize->text(), QStringLiteral("10"));

    QLineEdit* caption = window->Edit(QStringLiteral("pouser1"));
    caption->setFocus();
    QTest::keyClicks(caption, QStringLiteral("Phase"));
    window->ItemCodeSize->setFocus();
    // Selecting the text makes the typed 0 replace the default 10; otherwise it could end up as
    // 100.
    window->ItemCodeSize->selectAll();
    QTest::keyClicks(window->ItemCodeSize, QStringLiteral("0"));
    const QString refusal
        = QStringLiteral("0 is not a valid value for the item code size. The allowed range is 1 to 20.");
    struct Attempt {
        const char* how;
        std::function<void()> leave;
    };
    const Attempt attempts[] = {
        { "leaving the box", [&] { QTest::keyClick(window->ItemCodeSize, Qt::Key_Tab); } },
        { "Finish", [&] { window->FinishClick(); } },
    };
    int expected = 0;
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.how);
        attempt.leave();
        // The count runs on across the attempts: 1 after leaving the box, 2 after Finish. A second
        // message for the same attempt would break it. Focus must return to the box, because the
        // next attempt starts from there.
        EXPECT_EQ(script.messages().count(refusal), ++expected);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->ItemCodeSize->hasFocus());
    }
    window->ItemCodeSize->selectAll();
    QTest::keyClicks(window->ItemCodeSize, QStringLiteral("12"));
    window->FinishClick();
    // The size 12 lies within 1 to 20, so Finish adds no refusal and the count stays at 2.
    EXPECT_EQ(script.messages().count(refusal), expected);
    EXPECT_FALSE(PostingFlagSet(*first, PostingFlag::CustomDescriptions));
    const auto stored = [&](const char* field) {
        return datafixture::FirstValue(folder, QStringLiteral("sysdesc"), QLatin1String(field)).toString().trimmed();
    };
    EXPECT_EQ(stored("pouser1"), QStringLiteral("Phase"));
    EXPECT_EQ(stored("itemcodes"), QStringLiteral("12"));
}

TEST_F(CustDescWindowTest, AFailedStoreKeepsTheWindowOpenWithItsValues)
{
    TCustDesc* window = CreateCustomDescriptions(QZDM->KQDATA, *first);
    ShowMdiChild(area, window);
    window->Edit(QStringLiteral("pouser1"))->setText(QStringLiteral("Phase"));
    // QLineEdit::setText does not emit textEdited as typing does, so the same text is also put
    // into the window's values directly.
    window->Values().SetText(QStringLiteral("pouser1"), QStringLiteral("Phase"));
    // Two writes succeed before the third fails, so the check for a blank stored caption shows
    // that a partly finished store is undone.
    FaultInjection::FailAtWrite(3);
    EXPECT_FALSE(window->close());
    FaultInjection::Clear();
    EXPECT_TRUE(PostingFlagSet(*first, PostingFlag::CustomDescriptions));
    EXPECT_TRUE(datafixture::FirstValue(folder, QStringLiteral("sysdesc"), QStringLiteral("pouser1"))
                    .toString()
                    .trimmed()
                    .isEmpty());
    // Nothing is entered again before this second close, so the stored "Phase" must come from the
    // values the window kept. The flag is released only now.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(datafixture::FirstValue(folder, QStringLiteral("sysdesc"), QStringLiteral("pouser1"))
                  .toString()
                  .trimmed(),
        QStringLiteral("Phase"));
    EXPECT_FALSE(PostingFlagSet(*first, PostingFlag::CustomDescriptions));
}

}
