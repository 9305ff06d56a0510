/*
 * Lists jobs from a read-only table of its own and returns the chosen code and description through
 * two globals. The constructor opens the table with its filter on and gives the base dialog the
 * source, the columns and the search; from then on the check box just switches the filter. Closing
 * reads the current row when the dialog was accepted.
 */
#include "data/host/forms/UJobLookup.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/IncrementalSearch.h"

QString LookupJobCode;
QString LookupJobDesc;

TJobLookup::TJobLookup(QWidget* parent)
    : TLookupDialog(parent)
    , ViewClosedJobs(new QCheckBox(QStringLiteral("&View Closed Jobs"), this))
{
    setWindowTitle(QStringLiteral("Job Lookup"));
    qobject_cast<QVBoxLayout*>(layout())->insertWidget(2, ViewClosedJobs);
    Jobs.SetDatabase(KQJCDM->JOBS1.Database());
    Jobs.SetTableName(KQJCDM->JOBS1.TableName());
    Jobs.SetReadOnly(true);
    Jobs.SetFilter(QStringLiteral("JSTATUS <> 3"));
    Jobs.SetFiltered(true);
    Jobs.Open();
    // Codes as the host shows them ("24-1002"), as on the bridge's own job table.
    Jobs.FieldByName(QStringLiteral("JOB")).SetEditMask(CodeMasks.JobEditMask);
    SetLookupSource(&dsJobs);
    Grid->SetSelected({ QStringLiteral("JOB\t12\tJob"), QStringLiteral("JDESC\t30\tDescription") });
    Search = [](TDataSet& jobs, const QString& text) { return SearchJob(jobs, text); };
    connect(ViewClosedJobs, &QCheckBox::toggled, this, &TJobLookup::ViewClosedJobsClick);
}

TJobLookup::~TJobLookup() { Jobs.Close(); }

bool TJobLookup::SearchJob(TDataSet& jobs, const QString& text)
{
    const QString field = QStringLiteral("JOB");
    // Eleven blanks are enough to reach a one-character code at the end of 12 places.
    if (SearchWithLeadingBlanks(jobs, field, text, 11))
        return true;
    // Job keys hold letters and digits only: a code typed with its
    // separators ("24-1002") is sought by its key characters too.
    const QString key = FormatJob(text).trimmed();
    // "24-1002" becomes "241002" and goes through the same search. If the key equals the text,
    // that search has already failed and is not repeated.
    return key != text && SearchWithLeadingBlanks(jobs, field, key, 11);
}

// The filter text stays set, so ticking lists the closed jobs and unticking hides them again
// without reopening the table.
void TJobLookup::ViewClosedJobsClick(bool checked) { Jobs.SetFiltered(!checked); }

void TJobLookup::Closing(int result)
{
    // With no job listed there is no row to read, and both globals keep their values.
    if (result == Accepted && !Jobs.IsEmpty()) {
        LookupJobCode = Jobs.FieldByName(QStringLiteral("JOB")).AsString();
        LookupJobDesc = Jobs.FieldByName(QStringLiteral("JDESC")).AsString();
    }
}
