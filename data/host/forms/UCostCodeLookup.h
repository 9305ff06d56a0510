#pragma once
// TCostCodeLookup ("Cost Code Lookup"): picks a cost code of the job the
// caller prepared with TKQJCDM::FilterJobCostCodes (the job module's cdsjcc),
// or a standard cost code. A job without cost codes opens on the standard
// codes with the view fixed.

#include "data/host/forms/TwoViewLookup.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

// The chosen cost code; written only when the dialog closes with OK.
extern QString LookupCostCode;
extern QString LookupCostCodeDesc;
// The job and extra the caller prepared the picker for (read by callers only).
extern QString CostCodeLookupJob;
extern QString CostCodeLookupExtra;

class TCostCodeLookup final : public TTwoViewLookup {
    Q_OBJECT
public:
    // Assumes the bridge's job-cost module (KQJCDM).
    explicit TCostCodeLookup(QWidget* parent = nullptr);
    ~TCostCodeLookup() override;

    // The code as typed, then right-justified to 12 and with one leading blank
    // fewer each time; then the key characters of the text (separators
    // dropped) right-justified likewise.
    static bool SearchCostCode(TDataSet& codes, const QString& field, const QString& text);

    TtbTable StdCostCodes;
    TDataSource dsStdCostCodes { &StdCostCodes };

protected:
    void Closing(int result) override;
};
