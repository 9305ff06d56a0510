#pragma once
// The forms a job is typed in on a purchase, issue or return line, and what
// the line's job check says of each on the sample company, whose job format
// (2-4) holds six letters and digits: 24-1002 is open, 23-0950 closed. Every
// line kind's tests run this one table over their own line, so a line whose
// check counts the characters typed instead of the code's letters and digits
// (a dash among them) shows.

#include <functional>
#include <string>

#include <QString>

#include "data/host/KQGlobals.h"
#include "platform/core/Errors.h"
#include "platform/ui/ScriptedDialogService.h"

namespace testsupport {

inline const std::string kAsksToAddJob = "(asks to add the job)";

struct TypedLineJob {
    const char* typed;
    std::string outcome; // empty: the line takes it
};

inline const TypedLineJob kTypedLineJobs[] = {
    { "24-1002", "" },
    { "23-0950", "This job is closed and can not accept entries." },
    // Six letters and digits however the separator falls: a new job.
    { "241-009", kAsksToAddJob },
    { "2", "Incorrect Job Format.\rInsufficient digits entered.\rPlease reenter the Job." },
    { "1234567890123", "Incorrect Job Format.\rToo many digits entered.\rPlease reenter the Job." },
};

// Types a job through type, where the user may add jobs and answers Cancel
// when asked to add one: empty when the line took it, kAsksToAddJob when it
// offered to add the job, else the refusal's text.
inline std::string JobCheckOutcome(
    ScriptedDialogService& script, const std::function<void(const QString&)>& type, const char* typed)
{
    const bool mayAdd = MayAddJobs;
    MayAddJobs = true;
    script.answerEvery(QStringLiteral("is not set up."), DialogButton::Cancel);
    std::string outcome;
    try {
        type(QString::fromLatin1(typed));
    } catch (const EAbort&) {
        const QStringList shown = script.messages();
        outcome = !shown.isEmpty() && shown.last().contains(QStringLiteral("is not set up.")) ? kAsksToAddJob
                                                                                                 : "(abandoned)";
    } catch (const Exception& refusal) {
        outcome = refusal.message().toStdString();
    }
    MayAddJobs = mayAdd;
    return outcome;
}

}
