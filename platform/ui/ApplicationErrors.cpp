/*
 * Keeps the process-wide exception handler and turns escaped exceptions into text for it. Both the
 * event path and the guarded program entry get their text from exceptionMessage(), where an empty
 * result means the exception is to be passed over in silence.
 */
#include "platform/ui/ApplicationErrors.h"

#include <utility>

#include <QtGlobal>

#include "platform/core/Errors.h"
#include "platform/ui/DialogService.h"

namespace {

ApplicationExceptionHandler& installedHandler()
{
    // Created on first use, so a handler can be installed even during static initialisation.
    static ApplicationExceptionHandler handler;
    return handler;
}

void showInErrorBox(const QString& message) { dialogs().error(message); }

}

std::optional<QString> exceptionMessage(const std::exception_ptr& error)
{
    try {
        // Rethrowing is the way to reach the type behind the pointer. EAbort is tested first,
        // because a later clause would give it a text.
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return std::nullopt;
    } catch (const Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

ExceptionHandlerInstallation::ExceptionHandlerInstallation(ApplicationExceptionHandler handler)
    : previous_(std::exchange(installedHandler(), std::move(handler)))
{
}

// Installations must end in reverse order, or an older handler would replace one still in use.
ExceptionHandlerInstallation::~ExceptionHandlerInstallation() { installedHandler() = std::move(previous_); }

void handleApplicationException(const std::exception_ptr& error) noexcept
{
    const std::optional<QString> message = exceptionMessage(error);
    if (!message)
        return;
    try {
        const ApplicationExceptionHandler& handler = installedHandler();
        if (handler)
            handler(*message);
        else
            showInErrorBox(*message);
    } catch (...) {
        // A handler that itself throws EAbort has no text, so "abort" is logged instead.
        const QString failure = exceptionMessage(std::current_exception()).value_or(QStringLiteral("abort"));
        qCritical("Error handler failed (%s) while handling: %s", qUtf8Printable(failure),
            qUtf8Printable(*message));
    }
}

int runGuardedEntry(
    const std::function<int()>& body, const std::function<QString(const QString&)>& failureText)
{
    try {
        return body();
    } catch (...) {
        const std::optional<QString> message = exceptionMessage(std::current_exception());
        if (message)
            dialogs().showMessage(failureText(*message));
        return 1;
    }
}
