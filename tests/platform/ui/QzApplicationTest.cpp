// Runs under its own main(): the application object under test replaces the
// QApplication that the shared test main would create.
#include "platform/ui/QzApplication.h"

#include <QEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/ui/ApplicationErrors.h"
#include "tests/support/TestSupport.h"

namespace {

// Runs whatever the test stored in raise while a user event is being delivered, so the exception
// starts inside event dispatch. Set raise before sending such an event: calling an empty
// std::function would itself throw std::bad_function_call.
class Thrower final : public QObject {
public:
    std::function<void()> raise;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            raise();
        return QObject::event(event);
    }
};

class QzApplicationTest : public ::testing::Test {
protected:
    QStringList handled;

private:
    // Has to stay below handled: members are built in order and destroyed in reverse, so the list
    // outlives the handler that appends to it.
    ExceptionHandlerInstallation installation_ { [this](const QString& message) { handled << message; } };
};

TEST_F(QzApplicationTest, ExceptionFromAnEventHandlerReachesTheHandler)
{
    Thrower target;
    target.raise = [] { throw EDatabaseError(QStringLiteral("Record in use"), BtrieveStatus::RecordInUse); };
    QEvent event(QEvent::User);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&target, &event));
    EXPECT_EQ(handled, QStringList { QStringLiteral("Record in use (status 84)") });
}

TEST_F(QzApplicationTest, AbortFromAnEventHandlerStaysSilent)
{
    Thrower target;
    target.raise = [] { throw EAbort(); };
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&target, &event);
    EXPECT_EQ(handled, QStringList());
}

TEST_F(QzApplicationTest, EventLoopGoesOnAfterAnExceptionInASlot)
{
    // The throwing slot is queued ahead of the one that quits, so the loop has to survive the
    // first to run the second.
    QTimer::singleShot(0, [] { throw Exception(QStringLiteral("Job does not exist!")); });
    bool laterEventRan = false;
    QTimer::singleShot(0, [&] {
        laterEventRan = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_EQ(handled, QStringList { QStringLiteral("Job does not exist!") });
    EXPECT_TRUE(laterEventRan);
}

}

int main(int argc, char** argv)
{
    testsupport::pinEnvironment();
    // Must be set before the application object is built, because Qt chooses its platform plugin
    // during construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QzApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
