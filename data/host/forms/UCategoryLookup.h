#pragma once
// TCategoryLookup ("Category Lookup"): picks a category of one job, extra and
// cost code, or a standard category. The job's categories are a view of the
// picker's own, restricted by a filter whose values are quoted, so the shared
// category table is never left restricted. Without job categories the
// dialog shows the standard categories and hides the "&View" group.

#include "data/host/forms/TwoViewLookup.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

// The chosen category; written only when the dialog closes with OK.
extern QString LookupCategory;
extern QString LookupCategoryDesc;

class TCategoryLookup final : public TTwoViewLookup {
    Q_OBJECT
public:
    // Assumes the bridge's job-cost module (KQJCDM). job, extra and costCode
    // in key form, as the lines store them.
    TCategoryLookup(
        const QString& job, const QString& extra, const QString& costCode, QWidget* parent = nullptr);
    ~TCategoryLookup() override;

    // The category as typed, then behind one to four blanks (job view) or
    // one to fifteen (standard view).
    static bool SearchCategory(TDataSet& categories, const QString& text);
    static bool SearchStdCategory(TDataSet& categories, const QString& text);
    // The filter of the job view.
    static QString JobCategoryFilter(const QString& job, const QString& extra, const QString& costCode);

    TtbTable Categories, StdCategories;
    TDataSource dsCategories { &Categories };
    TDataSource dsStdCategories { &StdCategories };

protected:
    void Closing(int result) override;
};
