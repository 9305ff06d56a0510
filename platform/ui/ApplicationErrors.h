#pragma once
// The application-wide error hook: one installable handler receives every
// exception that escapes an event handler (QzApplication catches them), and a
// guard around the program entry turns an exception that escapes start-up into
// one last message.
//
// A silent abort (EAbort) is never shown: it ends the operation it stopped and
// nothing else.

#include <exception>
#include <functional>
#include <optional>

#include <QString>

using ApplicationExceptionHandler = std::function<void(const QString& message)>;

// The text of the exception behind error: Exception::message(), what() of
// other standard exceptions, "Unknown error" for anything else; nothing for
// EAbort. Assumes error is not null.
std::optional<QString> exceptionMessage(const std::exception_ptr& error);

// Installs handler as the one handler for the lifetime of this object and
// puts the previous one back when it ends. Installations nest in the order
// they are made. Without any, the message is shown in an error box through
// the dialog service.
class ExceptionHandlerInstallation final {
public:
    explicit ExceptionHandlerInstallation(ApplicationExceptionHandler handler);
    ~ExceptionHandlerInstallation();
    ExceptionHandlerInstallation(const ExceptionHandlerInstallation&) = delete;
    ExceptionHandlerInstallation& operator=(const ExceptionHandlerInstallation&) = delete;

private:
    ApplicationExceptionHandler previous_;
};

// Passes an escaped exception to the handler (nothing for EAbort). Never
// throws: should the handler itself fail, both messages go to the log output,
// because an exception must not travel back into Qt's event delivery.
void handleApplicationException(const std::exception_ptr& error) noexcept;

// Runs the program entry. Returns what body returns. When an exception
// escapes body, shows failureText(its message) in a plain message box and
// returns 1; an escaping EAbort returns 1 without a message.
int runGuardedEntry(
    const std::function<int()>& body, const std::function<QString(const QString&)>& failureText);
