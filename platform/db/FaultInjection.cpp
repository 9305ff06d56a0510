#include "platform/db/FaultInjection.h"

#include <utility>

#include "platform/core/Errors.h"

namespace {
int writesUntilFault = 0;
int writesUntilAction = 0;
std::function<void()> actionAtWrite;
}

namespace FaultInjection {

void FailAtWrite(int n)
{
    writesUntilFault = n > 0 ? n : 0;
}

void RunAtWrite(int n, std::function<void()> action)
{
    writesUntilAction = n > 0 ? n : 0;
    actionAtWrite = std::move(action);
}

void Clear()
{
    writesUntilFault = 0;
    writesUntilAction = 0;
    actionAtWrite = nullptr;
}

}

namespace db {

void checkInjectedFault()
{
    if (writesUntilAction > 0 && --writesUntilAction == 0 && actionAtWrite)
        std::exchange(actionAtWrite, nullptr)();
    if (writesUntilFault == 0)
        return;
    if (--writesUntilFault == 0)
        throw EDatabaseError(QStringLiteral("Injected write failure"), BtrieveStatus::IoError);
}

}
