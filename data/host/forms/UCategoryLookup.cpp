/*
 * Opens two read-only tables of its own, with the database and table names of the shared category
 * tables, and offers them as the two views of the base dialog. The job table has to be filtered
 * and open before ChooseStartView, since its being empty decides the first view. On OK, Closing
 * copies code and description from the current row of the shown view into two globals for the
 * caller.
 */
#include "data/host/forms/UCategoryLookup.h"

#include "data/host/UKQJCDM.h"
#include "platform/db/Filter.h"
#include "platform/ui/IncrementalSearch.h"

QString LookupCategory;
QString LookupCategoryDesc;

namespace {

// Takes only the database and table name from shared and leaves a filter already set on view as it
// is.
void openCategoryView(TtbTable& view, const TtbTable& shared)
{
    view.SetDatabase(shared.Database());
    view.SetTableName(shared.TableName());
    view.SetReadOnly(true);
    view.Open();
}

}

TCategoryLookup::TCategoryLookup(
    const QString& job, const QString& extra, const QString& costCode, QWidget* parent)
    : TTwoViewLookup(QStringLiteral("Category Lookup"), parent)
{
    // The filter is in place before IsEmpty is asked below, so rows of other jobs, extras or cost
    // codes do not count.
    Categories.SetFilter(JobCategoryFilter(job, extra, costCode));
    Categories.SetFiltered(true);
    openCategoryView(Categories, KQJCDM->CATEGORIES);
    openCategoryView(StdCategories, KQJCDM->STDCATEGORIES);
    SetViews({ QStringLiteral("&Categories"), &dsCategories,
                 { QStringLiteral("CAT\t8\tCategory\tF"), QStringLiteral("CDESC\t30\tDescription\tF") },
                 [](TDataSet& categories, const QString& text) {
                     return SearchWithLeadingBlanks(categories, QStringLiteral("CAT"), text, 4);
                 } },
        { QStringLiteral("&Standard Categories"), &dsStdCategories,
            { QStringLiteral("SCAT\t8\tCategory\tF"), QStringLiteral("SCDESC\t30\tDescription\tF") },
            &TCategoryLookup::SearchStdCategory });
    ChooseStartView(Categories.IsEmpty(), true);
}

TCategoryLookup::~TCategoryLookup()
{
    // This body runs before the members and the base dialog are destroyed, so the tables close
    // while their data sources and the grid still exist.
    Categories.Close();
    StdCategories.Close();
}

bool TCategoryLookup::SearchCategory(TDataSet& categories, const QString& text)
{
    return SearchWithLeadingBlanks(categories, QStringLiteral("CAT"), text, 4);
}

bool TCategoryLookup::SearchStdCategory(TDataSet& categories, const QString& text)
{
    return SearchWithLeadingBlanks(categories, QStringLiteral("SCAT"), text, 15);
}

// All three values must match. Job 241002, extra 1 and cost code 0610 give: CJOB = '241002' and
// CEXTRA = '1' and CPHASE = '0610'.
QString TCategoryLookup::JobCategoryFilter(const QString& job, const QString& extra, const QString& costCode)
{
    return QStringLiteral("CJOB = ") + QuotedStr(job) + QStringLiteral(" and CEXTRA = ") + QuotedStr(extra)
        + QStringLiteral(" and CPHASE = ") + QuotedStr(costCode);
}

void TCategoryLookup::Closing(int result)
{
    if (result == Accepted) {
        const bool job = CurrentView() == JobView;
        TDataSet* categories = CurrentDataSet();
        // Without a row to take, both globals keep their previous values even after OK.
        if (categories && !categories->IsEmpty()) {
            LookupCategory
                = categories->FieldByName(job ? QStringLiteral("CAT") : QStringLiteral("SCAT")).AsString();
            LookupCategoryDesc
                = categories->FieldByName(job ? QStringLiteral("CDESC") : QStringLiteral("SCDESC"))
                      .AsString();
        }
    }
}
