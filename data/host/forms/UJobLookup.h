#pragma once
// TJobLookup ("Job Lookup"): picks a host job by the beginning of its code.
// Closed jobs (JSTATUS 3) are hidden unless "&View Closed Jobs" is ticked.
// The list is a view of its own over the host job file: its filter never
// reaches the bridge's shared job table, whatever happens while it is open.

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/ui/LookupDialog.h"

class QCheckBox;

// The chosen job; written only when the dialog closes with OK.
extern QString LookupJobCode;
extern QString LookupJobDesc;

class TJobLookup final : public TLookupDialog {
    Q_OBJECT
public:
    // Assumes the bridge's job-cost module (KQJCDM).
    explicit TJobLookup(QWidget* parent = nullptr);
    ~TJobLookup() override;

    // The job as typed, then behind one to eleven blanks; then the same with
    // the key characters of the text (separators dropped).
    static bool SearchJob(TDataSet& jobs, const QString& text);
    void ViewClosedJobsClick(bool checked);

    QCheckBox* ViewClosedJobs = nullptr;
    TtbTable Jobs;
    TDataSource dsJobs { &Jobs };

protected:
    void Closing(int result) override;
};
