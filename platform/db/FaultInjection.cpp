#include "platform/db/FaultInjection.h"

#include "platform/core/Errors.h"

namespace {
int writesUntilFault = 0;
}

namespace FaultInjection {

void FailAtWrite(int n)
{
    writesUntilFault = n > 0 ? n : 0;
}

void Clear()
{
    writesUntilFault = 0;
}

}

namespace db {

void checkInjectedFault()
{
    if (writesUntilFault == 0)
        return;
    if (--writesUntilFault == 0)
        throw EDatabaseError(QStringLiteral("Injected write failure"), BtrieveStatus::IoError);
}

}
