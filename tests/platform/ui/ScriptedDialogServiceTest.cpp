/*
 * Plays back scripted replies in place of real dialogs and checks what the calling code gets back.
 * Each test queues steps on a ScriptedDialogService, then asks its questions through dialogs(),
 * which hands out the innermost live instance, so the script object has to exist before the first
 * call. Dialogs are recorded in shown() and messages(). A dialog that the script cannot answer
 * throws UnexpectedDialog and also leaves an entry in failures().
 */
#include "platform/ui/ScriptedDialogService.h"

#include <gtest/gtest.h>

TEST(ScriptedDialogService, AnswersQuestionsInOrderAndRecordsEveryMessage)
{
    ScriptedDialogService script;
    // The first step is tied to a question text, while the second takes any question. The warning
    // shown before them uses up neither, which is why the No still meets the backorder question.
    script.answer(DialogButton::No, QStringLiteral("Backorder?")).answer(DialogButton::Ok);

    dialogs().warning(QStringLiteral("Stock is low"));
    EXPECT_FALSE(dialogs().confirmYesNo(QStringLiteral("Backorder?")));
    EXPECT_TRUE(dialogs().confirmOkCancel(QStringLiteral("Create the data files?")));

    EXPECT_EQ(script.messages(),
        (QStringList { QStringLiteral("Stock is low"), QStringLiteral("Backorder?"),
            QStringLiteral("Create the data files?") }));
    // Stops the test on a short list, since the next lines index into it.
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(script.shown()[1].buttons, DialogButton::Yes | DialogButton::No);
    EXPECT_EQ(script.shown()[1].reply, QStringLiteral("No"));
    EXPECT_EQ(script.pendingSteps(), 0);
    EXPECT_EQ(script.failures(), QStringList());
}

TEST(ScriptedDialogService, TextRulesAnswerEveryMatchingQuestionAheadOfTheOrder)
{
    ScriptedDialogService script;
    // The text rule is consulted before the queue. Otherwise the first network question would meet
    // Cancel, a button that a yes/no question does not offer. The rule serves both network
    // questions, Cancel is left for the retry question, and the final count of 0 shows that a
    // standing rule is not a pending step.
    script.answerEvery(QStringLiteral("network is busy"), DialogButton::Yes).answer(DialogButton::Cancel);

    EXPECT_TRUE(dialogs().confirmYesNo(QStringLiteral("network is busy. Try again?")));
    EXPECT_TRUE(dialogs().confirmYesNo(QStringLiteral("network is busy. Try again?")));
    EXPECT_EQ(dialogs().ask(MessageKind::Warning, QStringLiteral("Retry the post?"),
                  DialogButton::Retry | DialogButton::Cancel),
        DialogButton::Cancel);
    EXPECT_EQ(script.pendingSteps(), 0);
}

TEST(ScriptedDialogService, UnexpectedQuestionFailsWithItsText)
{
    ScriptedDialogService script;
    try {
        dialogs().confirmYesNo(QStringLiteral("Delete this order?"));
        FAIL() << "an unscripted question must fail";
    } catch (const UnexpectedDialog& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
            QStringLiteral("Unexpected question (Confirmation, Yes/No) \"Delete this order?\": "
                           "the script has no step left"));
    }
    // The failure stays on record although the exception was caught, so code that swallows it
    // cannot hide a broken script.
    EXPECT_EQ(script.failures().size(), 1);
}

// Each broken script is a failure, never a silent default answer.
TEST(ScriptedDialogService, ScriptMismatchesFail)
{
    // scriptIt queues the steps and showIt raises the dialog that does not fit them. Only the
    // start of the failure text is compared, so the remaining wording may differ.
    struct Case {
        const char* name;
        std::function<void(ScriptedDialogService&)> scriptIt;
        std::function<void()> showIt;
        const char* failureStart;
    };
    const std::vector<Case> cases = {
        { "text differs", [](auto& s) { s.answer(DialogButton::Yes, QStringLiteral("Post the receipt?")); },
            [] { dialogs().confirmYesNo(QStringLiteral("Void the order?")); },
            "Question (Confirmation, Yes/No)" },
        { "button not offered", [](auto& s) { s.answer(DialogButton::Yes); },
            [] { dialogs().confirmOkCancel(QStringLiteral("Continue?")); }, "The script answers Yes" },
        { "wrong kind of step", [](auto& s) { s.openFile(QStringLiteral("/tmp/a.csv")); },
            [] { dialogs().confirmYesNo(QStringLiteral("Continue?")); }, "Unexpected question" },
        { "unscripted chooser", [](auto&) {},
            [] {
                dialogs().chooseOpenFile(
                    { QStringLiteral("Import"), QStringLiteral("/data"), {}, "XLS|*.xls", {} });
            },
            "Unexpected open-file chooser \"Import\" in \"/data\" with filter \"XLS|*.xls\"" },
        { "unscripted input", [](auto&) {},
            [] { dialogs().inputBox(QStringLiteral("New ItemCode"), QStringLiteral("Enter a code"), {}); },
            "Unexpected input box" },
    };
    for (const Case& c : cases) {
        // A new script for each case starts with an empty failure list, so the count of 1 below
        // belongs to this case alone. It must be built before showIt runs, because that call finds
        // it through dialogs().
        ScriptedDialogService script;
        c.scriptIt(script);
        EXPECT_THROW(c.showIt(), UnexpectedDialog) << c.name;
        ASSERT_EQ(script.failures().size(), 1) << c.name;
        EXPECT_TRUE(script.failures().front().startsWith(QString::fromUtf8(c.failureStart)))
            << c.name << ": " << script.failures().front().toStdString();
    }
}

TEST(ScriptedDialogService, InputAndChoosersReturnScriptedValuesOrCancel)
{
    ScriptedDialogService script;
    PrinterChoice chosen;
    chosen.printerName = QStringLiteral("LaserFAX");
    chosen.copies = 2;
    // Steps are used in the order queued, so this chain has to match the calls below. std::nullopt
    // stands for the user cancelling.
    script.input(QStringLiteral("NEWCODE"))
        .input(std::nullopt)
        .saveFile(QStringLiteral("/tmp/out.pdf"))
        .folder(std::nullopt)
        .printer(chosen)
        .printer(std::nullopt);

    EXPECT_EQ(dialogs().inputBox({}, QStringLiteral("Enter a new item code"), QStringLiteral("OLD")),
        QStringLiteral("NEWCODE"));
    // The classic input box gives back its default when cancelled.
    EXPECT_EQ(dialogs().inputBox({}, QStringLiteral("Enter a new item code"), QStringLiteral("OLD")),
        QStringLiteral("OLD"));
    EXPECT_EQ(dialogs().chooseSaveFile({ {}, QStringLiteral("/exports"), {}, "PDF|*.pdf", "pdf" }),
        QStringLiteral("/tmp/out.pdf"));
    EXPECT_EQ(dialogs().chooseFolder({ {}, QStringLiteral("/") }), std::nullopt);

    PrinterChoice choice;
    choice.printerName = QStringLiteral("Office");
    // The choice is passed in and overwritten on acceptance: Office becomes LaserFAX with 2
    // copies. On cancel the call returns false and the printer name stays empty as before.
    EXPECT_TRUE(dialogs().choosePrinter(choice));
    EXPECT_EQ(choice.printerName, QStringLiteral("LaserFAX"));
    EXPECT_EQ(choice.copies, 2);
    PrinterChoice untouched;
    EXPECT_FALSE(dialogs().choosePrinter(untouched));
    EXPECT_EQ(untouched.printerName, QString());

    // Index 2 is the save chooser, because the two input boxes were recorded as 0 and 1.
    EXPECT_EQ(script.shown()[2].filter, QStringLiteral("PDF|*.pdf"));
    EXPECT_EQ(script.shown()[2].startFolder, QStringLiteral("/exports"));
    EXPECT_EQ(script.pendingSteps(), 0);
}

TEST(ScriptedDialogService, InstallsItselfWhileItLives)
{
    // With no service installed, dialogs() throws instead of returning a default. This holds only
    // if no earlier test left a service alive.
    EXPECT_THROW(dialogs(), std::logic_error);
    {
        ScriptedDialogService outer;
        {
            ScriptedDialogService inner;
            EXPECT_EQ(&dialogs(), &inner);
        }
        // Destroying the inner service puts the outer one back, so instances nest like a stack and
        // must end in reverse order of creation.
        EXPECT_EQ(&dialogs(), &outer);
    }
    EXPECT_THROW(dialogs(), std::logic_error);
}
