// The control records (POCTRL, CONTROL, APCTL) held by another workstation:
// a numbering step waits for them silently, then asks, and goes on once the
// record is free; a unit of measure stored twice is refused with its message.

#include <functional>

#include <QProcess>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/ItemPricing.h"
#include "data/LockHandler.h"
#include "data/UQZDM.h"
#include "platform/db/Alias.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

using datafixture::AppendRecord;
using datafixture::FirstValue;

namespace {

const QString controlInUseQuestion
    = QStringLiteral("The control file is currently in use by another user do you wish to retry\n"
                     "If there are no other users logged on then you should log off and restart purchasing");

// The workstation holding a record; killed when the test ends.
class Holder final {
public:
    // Starts the process without waiting for it. The record is held only once answer() has
    // returned HOLDING, so a test must read that line before it relies on the lock.
    Holder(const QString& folder, const QString& table)
    {
        process_.setProgram(QStringLiteral(CONTROL_RECORD_PEER));
        process_.setArguments({ folder, table });
        process_.start();
    }
    // Runs on an early exit from a failed ASSERT as well. Waiting after the kill lets the process
    // end, and its hold on the record with it, before the test goes on.
    ~Holder()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // Loops because data may arrive before a whole line is there. Twenty seconds without new data
    // yields a text that matches no expected reply, so the test fails instead of hanging.
    QString answer()
    {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(20000))
                return QStringLiteral("(no answer)");
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    // Sends one line and reads one reply. The peer answers "release" only while it is still
    // editing, so asking a second time would wait until the timeout.
    QString ask(const char* line)
    {
        process_.write(QByteArray(line) + '\n');
        process_.waitForBytesWritten();
        return answer();
    }

private:
    QProcess process_;
};

// Answers the questions as the script says, after running a step first: the
// moment the user is asked is the moment the test lets the other workstation go.
class StepBeforeAnswer final : public DialogService {
public:
    StepBeforeAnswer(ScriptedDialogService& script, std::function<void()> step)
        : script_(script)
        , step_(std::move(step))
    {
    }
    DialogButton message(const MessageRequest& request) override
    {
        // The exchange empties step_ before the step runs, so it runs once, and a later question
        // goes straight to the script. The other kinds of question are passed on without running
        // it.
        if (step_)
            std::exchange(step_, nullptr)();
        return script_.message(request);
    }
    std::optional<QString> inputText(const InputRequest& request) override
    {
        return script_.inputText(request);
    }
    std::optional<QString> chooseOpenFile(const FileRequest& request) override
    {
        return script_.chooseOpenFile(request);
    }
    std::optional<QString> chooseSaveFile(const FileRequest& request) override
    {
        return script_.chooseSaveFile(request);
    }
    std::optional<QString> chooseFolder(const FolderRequest& request) override
    {
        return script_.chooseFolder(request);
    }
    bool choosePrinter(PrinterChoice& choice) override { return script_.choosePrinter(choice); }

private:
    // Held by reference, so the script must outlive this object.
    ScriptedDialogService& script_;
    std::function<void()> step_;
};

// Builds the data module on a fresh folder for each test. The alias and DataFolder are set before
// TQZDM is constructed, so the module finds this folder and not the one of an earlier test.
class ControlLocksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("controllocks")) + QLatin1Char('/');
        datafixture::CreateEmptyDataFolder(folder);
        WriteAlias(QStringLiteral("QZData"), folder);
        DataFolder = folder;
        // Each control file gets one record at its defaults, since both the peer and the tests
        // edit the first record.
        for (const char* table : { "poctrl", "control", "apctl" })
            AppendRecord(folder, QLatin1String(table), {});
        QZDM = std::make_unique<TQZDM>();
        // The count is global, so a value left by an earlier test would carry over into this one.
        LockRetryCount = 0;
    }
    void TearDown() override { QZDM.reset(); }

    ScriptedDialogService script;
    QString folder;
};

TEST_F(ControlLocksTest, ALineNumberWaitsForTheOrderControlRecordAndThenIsDrawn)
{
    // Read before the peer starts, so the expected number does not depend on the held record.
    const qint64 before
        = FirstValue(folder, QStringLiteral("poctrl"), QStringLiteral("ponextlineno")).toLongLong();
    Holder holder(folder, QStringLiteral("poctrl"));
    ASSERT_EQ(holder.answer(), QStringLiteral("HOLDING"));
    // The release happens inside the question, while NextPOLineNo is still waiting. The Ok that
    // follows therefore leads to a retry that finds the record free.
    StepBeforeAnswer dialogs(script, [&] { EXPECT_EQ(holder.ask("release"), QStringLiteral("RELEASED")); });
    const DialogServiceInstallation installed(dialogs);
    script.answer(DialogButton::Ok, controlInUseQuestion);

    EXPECT_EQ(NextPOLineNo(*QZDM), before + 1);
    // Asked once, after the silent retries; the count starts again after the post.
    EXPECT_EQ(script.messages(), QStringList { controlInUseQuestion });
    EXPECT_EQ(LockRetryCount, 0);
    // The number handed out is also the one stored: from 10, the call returns 11 and leaves 11 in
    // the file.
    EXPECT_EQ(FirstValue(folder, QStringLiteral("poctrl"), QStringLiteral("ponextlineno")).toLongLong(),
        before + 1);
}

TEST_F(ControlLocksTest, EachControlRecordHeldElsewhereAsksAndCancelStopsTheStep)
{
    for (TtbTable* table : { &QZDM->POCtl, &QZDM->Control, &QZDM->APCtl }) {
        SCOPED_TRACE(table->TableName().toStdString());
        // Lives for one pass, so its destructor frees this record before the next table is tried.
        Holder holder(folder, table->TableName());
        ASSERT_EQ(holder.answer(), QStringLiteral("HOLDING"));
        script.answer(DialogButton::Cancel, controlInUseQuestion);
        table->Open();
        table->First();
        // Cancel ends the step with EAbort and leaves the table browsing, so there is no edit to
        // undo before closing it.
        EXPECT_THROW(table->Edit(), EAbort);
        EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
        table->Close();
        EXPECT_EQ(script.messages().last(), controlInUseQuestion);
        EXPECT_EQ(LockRetryCount, 0);
    }
    // Three tables with one question each: after Cancel nothing is asked again.
    EXPECT_EQ(script.messages().size(), 3);
}

TEST_F(ControlLocksTest, ARepeatedUnitOfMeasureIsRefusedAndDropped)
{
    TtbTable& units = QZDM->Stduom;
    units.Open();
    // Both passes enter the same unit. The first is posted, the second is refused as a duplicate.
    for (const bool first : { true, false }) {
        units.Append();
        units.FieldByName(QStringLiteral("unit")).SetAsString(QStringLiteral("EA"));
        units.FieldByName(QStringLiteral("defconversion")).SetAsFloat(1);
        if (first)
            units.Post();
        else
            EXPECT_THROW(units.Post(), EAbort);
    }
    EXPECT_EQ(script.messages(), QStringList { QStringLiteral("Duplicate unit of measure.") });
    // The refused record is gone without a call to Cancel: the table is browsing again and holds
    // the one row from the first pass.
    EXPECT_EQ(units.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(units.RecordCount(), 1);
}

}
