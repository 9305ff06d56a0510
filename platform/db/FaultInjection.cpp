/*
 * Keeps one countdown, shared by failing and by running a step, which checkInjectedFault lowers at
 * each call until it fires; the full-disk flag is separate and stays until Clear.
 */
#include "platform/db/FaultInjection.h"

#include "platform/core/Errors.h"

#include <utility>

namespace {
int writesUntilFault = 0;
std::function<void()> stepAtFault;
bool filled = false;
}

namespace FaultInjection {

void FailAtWrite(int n)
{
    writesUntilFault = n > 0 ? n : 0;
    stepAtFault = nullptr;
}

void CallAtWrite(int n, std::function<void()> step)
{
    writesUntilFault = n > 0 ? n : 0;
    stepAtFault = std::move(step);
}

void FillDisk() { filled = true; }

void Clear()
{
    writesUntilFault = 0;
    stepAtFault = nullptr;
    filled = false;
}

}

namespace db {

void checkInjectedFault()
{
    if (writesUntilFault == 0)
        return;
    if (--writesUntilFault != 0)
        return;
    if (stepAtFault) {
        // The step is taken out before it runs, so it can arm a new fault and a throw leaves
        // nothing armed.
        const std::function<void()> step = std::exchange(stepAtFault, nullptr);
        step();
        return;
    }
    throw EDatabaseError(QStringLiteral("Injected write failure"), BtrieveStatus::IoError);
}

bool diskFilled() { return filled; }

}
