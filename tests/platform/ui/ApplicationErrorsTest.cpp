/*
 * Checks how exceptions become messages for the user and where those messages go. Each test raises
 * an exception, captures it as a pointer and hands it to the code under test, or lets a guarded
 * entry function throw it. The message then reaches an installed handler or, without one, a dialog
 * that the scripted service records. An abort stays silent on each of these paths.
 */
#include "platform/ui/ApplicationErrors.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/ui/ScriptedDialogService.h"

namespace {

std::exception_ptr thrown(const std::function<void()>& raise)
{
    try {
        raise();
    } catch (...) {
        // The pointer keeps the exception alive after this block ends, so it can be examined
        // outside any catch; a callable that throws nothing yields a null pointer.
        return std::current_exception();
    }
    return {};
}

QString startFailure(const QString& message) { return QStringLiteral("Start failed: ") + message; }

}

TEST(ApplicationErrors, MessageOfEachKindOfException)
{
    EXPECT_EQ(exceptionMessage(thrown([] { throw Exception(QStringLiteral("Job does not exist!")); })),
        QStringLiteral("Job does not exist!"));
    EXPECT_EQ(exceptionMessage(thrown([] { throw EDatabaseError(QStringLiteral("Record in use"), 84); })),
        QStringLiteral("Record in use (status 84)"));
    EXPECT_EQ(
        exceptionMessage(thrown([] { throw std::runtime_error("disk full"); })), QStringLiteral("disk full"));
    // An int has no text to read, so the general message stands in for it.
    EXPECT_EQ(exceptionMessage(thrown([] { throw 42; })), QStringLiteral("Unknown error"));
    EXPECT_EQ(exceptionMessage(thrown([] { throw EAbort(); })), std::nullopt);
}

TEST(ApplicationErrors, InstalledHandlerGetsMessagesButNeverAnAbortUntilItIsRemoved)
{
    QStringList handled;
    {
        // The handler lasts as long as this object, so the inner block must close before the
        // "after" exception is raised for that message to reach the dialog service instead.
        const ExceptionHandlerInstallation installation([&](const QString& message) { handled << message; });
        handleApplicationException(
            thrown([] { throw Exception(QStringLiteral("Cost Code does not exist!")); }));
        handleApplicationException(thrown([] { throw EAbort(); }));
    }
    ScriptedDialogService script;
    handleApplicationException(thrown([] { throw Exception(QStringLiteral("after")); }));

    EXPECT_EQ(handled, QStringList { QStringLiteral("Cost Code does not exist!") });
    EXPECT_EQ(script.messages(), QStringList { QStringLiteral("after") });
}

TEST(ApplicationErrors, WithoutHandlerTheMessageGoesToAnErrorBox)
{
    ScriptedDialogService script;
    handleApplicationException(thrown([] { throw Exception(QStringLiteral("Locked by another user")); }));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(script.shown()[0].text, QStringLiteral("Locked by another user"));
}

TEST(ApplicationErrors, FailingHandlerDoesNotThrow)
{
    // The handler itself fails here, and its exception must not escape into the caller that was
    // reporting the first one.
    const ExceptionHandlerInstallation installation(
        [](const QString&) { throw std::runtime_error("log is locked"); });
    EXPECT_NO_THROW(handleApplicationException(thrown([] { throw Exception(QStringLiteral("x")); })));
}

TEST(ApplicationErrors, GuardedEntryShowsTheStartFailureAndReturnsOne)
{
    ScriptedDialogService script;
    EXPECT_EQ(runGuardedEntry([] { return 0; }, startFailure), 0);
    EXPECT_EQ(
        runGuardedEntry([]() -> int { throw Exception(QStringLiteral("no window")); }, startFailure), 1);
    // An abort also ends with 1 but shows nothing, so the three calls leave a single box, from "no
    // window".
    EXPECT_EQ(runGuardedEntry([]() -> int { throw EAbort(); }, startFailure), 1);

    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, MessageKind::Plain);
    EXPECT_EQ(script.shown()[0].text, QStringLiteral("Start failed: no window"));
}
