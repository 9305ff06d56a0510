/*
 * Settles each error's message in its constructor: a nonzero status is appended to the text before
 * the base class stores it.
 */
#include "platform/core/Errors.h"

Exception::Exception(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

static QString withStatus(const QString& message, int status)
{
    if (status == 0)
        return message;
    return message + QStringLiteral(" (status %1)").arg(status);
}

EDatabaseError::EDatabaseError(const QString& message, int status)
    : Exception(withStatus(message, status)), status_(status)
{
}
