/*
 * Runs one host task from command line to logged result. runChecked parses the arguments, then
 * checks task, installation, company file and user rights in that order before calling the task
 * body, and the first check that fails decides the exit code. It fills in the run record on the
 * way, which LogHostRun then completes with the outcome and writes, for refusals as well as
 * successes.
 */
#include "host/HostTasks.h"

#include <functional>
#include <optional>

#include "host/HostCredential.h"
#include "host/HostRunLog.h"
#include "host/tasks/CommitmentImportTask.h"
#include "host/tasks/CostImportTask.h"
#include "host/tasks/HostTaskContext.h"
#include "host/tasks/InvoiceImportTask.h"
#include "host/tasks/VendorEntryTask.h"
#include "platform/core/Errors.h"

namespace {

// The body returns the message of a successful run and reports failure by throwing, which
// runChecked turns into an exit code.
struct Task {
    std::function<QString(const HostTaskContext&)> body;
    bool import = false; // a failed import says that nothing was imported
};

// The tasks each program offers.
std::optional<Task> findTask(HostModule module, const QString& task)
{
    // The number alone does not identify a task: 7045 imports commitments under Job Cost but
    // invoices under Accounts Payable. The text must match exactly, so "07045" is not found.
    if (task == QLatin1String("7040") && (module == HostModule::JobCost || module == HostModule::Equipment))
        return Task { CostImportTask::run, true };
    if (task == QLatin1String("7045") && module == HostModule::JobCost)
        return Task { CommitmentImportTask::run, true };
    if (task == QLatin1String("7045") && module == HostModule::AccountsPayable)
        return Task { InvoiceImportTask::run, true };
    if (task == QLatin1String("3160") && module == HostModule::AccountsPayable)
        return Task { VendorEntryTask::run, false };
    return std::nullopt;
}

// nullopt when the user may run the task.
std::optional<HostTaskResult> refusal(
    const HostCompanyFile& company, const HostProgram& program, const HostTaskArguments& args)
{
    if (!company.securityEnabled)
        return std::nullopt;
    const HostUser* user = company.findUser(args.userId);
    // The credential is checked even for an unknown user, so both take as long.
    const bool matches = HostCredential::verify(args.credential, user ? user->credentialHash : QString());
    // All three cases share one message, so the answer does not reveal whether the user id exists.
    if (user == nullptr || args.userId.isEmpty() || !matches)
        return HostTaskResult {
            HostTaskExit::Denied,
            QStringLiteral("The accounting user %1 is not known or the credential is wrong.").arg(args.userId)
        };
    // The user is known to be non-null here, and findTask has already accepted the task, so toInt
    // yields its real number.
    if (!HostCompanyFile::userMayUse(*user, program.code, args.task.toInt()))
        return HostTaskResult { HostTaskExit::Denied,
            QStringLiteral("The accounting user %1 may not run task %2 of %3.")
                .arg(args.userId, args.task, program.settingsSection) };
    return std::nullopt;
}

HostTaskResult runChecked(const HostProgram& program, const QStringList& arguments,
    const QString& companyFolder, HostTaskUi* ui, HostRun& run)
{
    HostTaskArguments args;
    try {
        args = HostTaskArguments::parse(arguments);
    } catch (const Exception& e) {
        return HostTaskResult { HostTaskExit::Usage, e.message() };
    }
    // Recorded as soon as parsing succeeds, so later refusals are logged with task and user. After
    // a usage error both stay empty.
    run.task = args.task;
    run.userId = args.userId;
    const std::optional<Task> task = findTask(program.module, args.task);
    if (!task)
        return HostTaskResult { HostTaskExit::Usage,
            QStringLiteral("%1 is not a task of %2.").arg(args.task, program.settingsSection) };

    std::optional<HostInstallation> installation = HostInstallation::fromRegistry();
    if (!installation)
        return HostTaskResult { HostTaskExit::NotInstalled,
            QStringLiteral("The accounting system is not installed on this computer.") };
    HostCompanyFile company;
    try {
        company = HostCompanyFile::load(companyFolder);
    } catch (const Exception& e) {
        return HostTaskResult { HostTaskExit::NotInstalled, e.message() };
    }
    if (std::optional<HostTaskResult> refused = refusal(company, program, args))
        return *refused;

    // Must be read before the next statement moves the installation into the context.
    const int dateStyle = installation->dateStyle(companyFolder);
    const HostTaskContext context { std::move(*installation), companyFolder, std::move(company), &program,
        args.userId, dateStyle, args.taskArguments, ui };
    const QString nothingImported = task->import ? QStringLiteral(" Nothing was imported.") : QString();
    // ETaskDenied is caught ahead of Exception, so a denial from inside the body keeps the Denied
    // code and gets no import remark.
    try {
        return HostTaskResult { HostTaskExit::Done, task->body(context) };
    } catch (const ETaskDenied& e) {
        return HostTaskResult { HostTaskExit::Denied, e.message() };
    } catch (const Exception& e) {
        return HostTaskResult { HostTaskExit::Refused, e.message() + nothingImported };
    }
}

}

// Takes its own copy of run to set the outcome, but changes the caller's result when logging
// fails.
void LogHostRun(HostRun run, HostTaskResult& result)
{
    run.outcome = result.exitCode == HostTaskExit::Done ? result.message
                                                        : QStringLiteral("refused: ") + result.message;
    // The log path comes from the installation, so without one the run goes unlogged.
    if (const std::optional<HostInstallation> installation = HostInstallation::fromRegistry()) {
        try {
            HostRunLog::append(installation->logFilePath(), run);
        } catch (const Exception& e) {
            // The task has already ended, so a log failure only adds a line to the message and
            // leaves the exit code alone.
            result.message += u'\n' + e.message();
        }
    }
}

HostTaskResult runHostTask(
    const HostProgram& program, const QStringList& arguments, const QString& companyFolder, HostTaskUi* ui)
{
    // Program and company are known before parsing, so even a usage error gets a log line naming
    // them.
    HostRun run { program.fileName, QString(), QString(), companyFolder, QString() };
    HostTaskResult result = runChecked(program, arguments, companyFolder, ui, run);
    LogHostRun(std::move(run), result);
    return result;
}
