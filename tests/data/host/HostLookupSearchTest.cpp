// The incremental searches of the host pickers: how a typed text finds a code
// the host stores right-justified or behind blanks.
#include "data/host/forms/UCategoryLookup.h"
#include "data/host/forms/UCostCodeLookup.h"
#include "data/host/forms/UJobLookup.h"
#include "data/host/forms/UVendorLookup.h"

#include <functional>

#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"

namespace {

// One code column in key order.
class Codes final {
public:
    // Builds a table of one text column from the given codes. The field and the index are defined
    // before CreateDataSet, and the index is made current before the rows go in, so the codes may
    // be passed in any order.
    Codes(const QString& field, const QStringList& codes)
        : field_(field)
    {
        table.AddFieldDef(field, TFieldType::ftString, 20);
        // The index ignores case, in line with searches that must find ACME from acm.
        table.AddIndex(QStringLiteral("byCode"), field, ixCaseInsensitive);
        table.CreateDataSet();
        table.SetIndexName(QStringLiteral("byCode"));
        for (const QString& code : codes) {
            table.Append();
            table.FieldByName(field).SetAsString(code);
            table.Post();
        }
        table.First();
    }
    QString current() const { return table.FieldByName(field_).AsString(); }

    TClientDataSet table;

private:
    QString field_;
};

using Search = std::function<bool(TDataSet&, const QString&)>;

// One search to try: the rows to store, the text typed and the row that should be current
// afterwards.
struct Case {
    const char* picker;
    QString field;
    QStringList stored;
    Search search;
    QString typed;
    QString found; // empty: not found, the list stays where it was
};

}

// Each case gets a table of its own, so the position left by one search cannot help the next. Two
// things are compared: whether the search reports success, and on which code the table then
// stands.
TEST(HostLookupSearch, TypedTextsFindRightJustifiedAndBlankLedCodes)
{
    // The numbers are right-justified to 10 characters, while the text codes stand as they are or
    // behind a single blank. Typing 7 must therefore reach a row with 9 blanks in front, and
    // typing ab a row with one.
    const QStringList vendors = { QStringLiteral("         7"), QStringLiteral("        12"),
        QStringLiteral(" ab"), QStringLiteral("ACME"), QStringLiteral("BOLT") };
    // These keys hold their separators, 3 blanks and 7 characters. A later case stores 241002
    // without the dash and still expects 24-1002 to find it, so the search has to cope with both
    // forms.
    const QStringList jobs
        = { QStringLiteral("   24-1001"), QStringLiteral("   24-1002"), QStringLiteral("   25-2001") };
    // Listed last, 03-300 sorts first, since its 6 leading blanks outnumber the 3 of the others.
    // Padded to 12 characters, the typed 03-300 equals the stored key.
    const QStringList costCodes
        = { QStringLiteral("   06-10-100"), QStringLiteral("   06-10-200"), QStringLiteral("      03-300") };
    const QStringList categories = { QStringLiteral("  LAB"), QStringLiteral(" MAT"), QStringLiteral("SUB") };
    // The search takes the column as an argument of its own. The lambda fixes it, which gives the
    // two-argument form of Search and lets one function serve both vendor number and vendor name.
    const auto vendor = [](TDataSet& d, const QString& t) {
        return TVendorLookup::SearchVendor(d, QStringLiteral("VENDOR"), t);
    };
    const auto vendorName = [](TDataSet& d, const QString& t) {
        return TVendorLookup::SearchVendor(d, QStringLiteral("VNAME"), t);
    };
    const auto costCode = [](TDataSet& d, const QString& t) {
        return TCostCodeLookup::SearchCostCode(d, QStringLiteral("PHASE"), t);
    };
    const Case cases[] = {
        { "vendor number", "VENDOR", vendors, vendor, "7", "         7" },
        { "vendor number, fewer blanks", "VENDOR", vendors, vendor, "12", "        12" },
        { "vendor text behind a blank", "VENDOR", vendors, vendor, "ab", " ab" },
        { "vendor text as typed, any case", "VENDOR", vendors, vendor, "acm", "ACME" },
        { "vendor not there", "VENDOR", vendors, vendor, "ZZ", "" },
        { "vendor by name, any case", "VNAME",
            { QStringLiteral("Acme Supply"), QStringLiteral("Bolts & Nuts") }, vendorName, "bol",
            "Bolts & Nuts" },
        { "job behind blanks", "JOB", jobs, &TJobLookup::SearchJob, "24-1002", "   24-1002" },
        { "job beginning", "JOB", jobs, &TJobLookup::SearchJob, "25", "   25-2001" },
        { "job key without separators", "JOB", { QStringLiteral("    241001"), QStringLiteral("    241002") },
            &TJobLookup::SearchJob, "24-1002", "    241002" },
        { "cost code right-justified to 12", "PHASE", costCodes, costCode, "03-300", "      03-300" },
        { "cost code beginning behind blanks", "PHASE", costCodes, costCode, "06-10-2", "   06-10-200" },
        { "cost code as typed", "PHASE", costCodes, costCode, "   06", "   06-10-100" },
        { "cost code key without separators", "PHASE",
            { QStringLiteral("     0610100"), QStringLiteral("     0930100") }, costCode, "09-30",
            "     0930100" },
        { "category behind blanks", "CAT", categories, &TCategoryLookup::SearchCategory, "mat", " MAT" },
        { "category as typed", "CAT", categories, &TCategoryLookup::SearchCategory, "SU", "SUB" },
        { "standard category", "SCAT", categories, &TCategoryLookup::SearchStdCategory, "LAB", "  LAB" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picker);
        Codes codes(c.field, c.stored);
        // Starts away from the first row, so a failed search that jumped back to the beginning
        // would be noticed. The code read next is what ZZ must leave in place.
        codes.table.Last();
        const QString before = codes.current();
        EXPECT_EQ(c.search(codes.table, c.typed), !c.found.isEmpty());
        EXPECT_EQ(codes.current(), c.found.isEmpty() ? before : c.found);
    }
}
