/*
 * Checks the formula texts and table locations that are put into a report design before it runs.
 * Code formats go through CodeFormulaText or GLFormulaText; the code formulas are then also parsed
 * and evaluated over a single field value, so both the wording and the printed result are covered.
 * Whole designs are rewritten from ReportSettings, compiled and evaluated in that order. The last
 * test follows table names to their folders.
 */
#include "reports/ReportFormulas.h"

#include <gtest/gtest.h>

#include "platform/report/FormulaEvaluator.h"
#include "platform/report/FormulaParser.h"

namespace {

// The three lists are matched by index: a length and a range describe one segment, and the
// separator of the same index follows that segment. There may be fewer separators than segments.
ReportCodeFormat format(QList<int> lengths, QStringList separators, QStringList ranges)
{
    return ReportCodeFormat { lengths, separators, ranges };
}

// Evaluates a formula over one field value, {t.f}.
class OneField final : public report::EvaluationContext {
public:
    explicit OneField(QString value)
        : value_(std::move(value))
    {
    }
    // Alias and field name are ignored, so {p.job} and {p.cc} read the same value. The other
    // lookups return an empty value.
    report::Value fieldValue(const QString&, const QString&) const override
    {
        return report::Value::string(value_);
    }
    report::Value parameterValue(const QString&) const override { return {}; }
    report::Value formulaValue(const QString&) const override { return {}; }
    report::Value specialValue(const QString&) const override { return {}; }
    report::Value summaryValue(report::SummaryFunction, const report::FormulaNode&) const override
    {
        return {};
    }
    const report::FormatSettings& formatSettings() const override { return settings_; }

private:
    QString value_;
    report::FormatSettings settings_;
};

// The context and the parsed tree are temporaries that live until the whole expression ends, so
// the result has to be taken as a string here.
QString evaluated(const QString& formula, const QString& field)
{
    return report::evaluate(*report::parseFormula(formula), OneField(field)).asString();
}

// Only the text is set and the tree stays empty, so a design must be compiled before its formula
// trees are evaluated.
report::Design formulaDesignWith(const std::vector<std::pair<QString, QString>>& formulas)
{
    report::Design design;
    for (const auto& [name, text] : formulas)
        design.formulas.push_back(report::NamedFormula { name, report::Formula { text, {} } });
    return design;
}

}

TEST(ReportFormulas, CodeFormatsCutTheKeyIntoSegments)
{
    struct Case {
        QString text, expected, key, shown;
    };
    // The key "100200   1" is cut into 100, 200 and "   1", which prints as "100-200.   1"; blanks
    // inside a segment are kept.
    const ReportCodeFormat job = format({ 3, 3, 4 }, { "-", "." }, { "[1 to 3]", "[4 to 6]", "[7 to 10]" });
    // Segments of length 0 are left out along with their ranges. With one segment there is no
    // separator to suppress, so the formula has no test for a blank key.
    const ReportCodeFormat singleJob
        = format({ 10, 0, 0 }, { "", "" }, { "[1 to 10]", "[11 to 10]", "[11 to 10]" });
    // The cost code starts at position 8 of the key: after seven blanks, positions 8 to 9 hold 01
    // and 10 to 12 hold 100.
    const ReportCodeFormat costCode
        = format({ 2, 3, 0, 0 }, { "-", "", "" }, { "[8 to 9]", "[10 to 12]", "[13 to 12]", "[13 to 12]" });
    const QString jobText = "if Trim({p.job}) = \"\" then \"\" else "
                            "{p.job}[1 to 3] +  \"-\" + {p.job}[4 to 6] +  \".\" + {p.job}[7 to 10]";
    const QString costCodeText
        = "if Trim({p.cc}) = \"\" then \"\" else {p.cc}[8 to 9] +  \"-\" + {p.cc}[10 to 12]";
    // The last argument equals the number of lengths in the format. In the quote case the
    // separator is doubled inside its formula string, so four quotes in the text yield one in the
    // result.
    const std::vector<Case> cases = {
        { CodeFormulaText("{p.job}", job, 3), jobText, "100200   1", "100-200.   1" },
        { CodeFormulaText("{p.job}", singleJob, 3), "{p.job}[1 to 10]", "     12345", "     12345" },
        { CodeFormulaText("{p.cc}", costCode, 4), costCodeText, "       01100", "01-100" },
        // A line without a job or cost code prints blank, not its separators.
        { CodeFormulaText("{p.job}", job, 3), jobText, "          ", "" },
        { CodeFormulaText("{p.cc}", costCode, 4), costCodeText, "", "" },
        // A separator that is a quote stays one character of the code.
        { CodeFormulaText("{p.job}", format({ 3, 7, 0 }, { "\"", "" }, { "[1 to 3]", "[4 to 10]", "" }), 3),
            "if Trim({p.job}) = \"\" then \"\" else {p.job}[1 to 3] +  \"\"\"\" + {p.job}[4 to 10]", "ABC1234567",
            "ABC\"1234567" },
    };
    // The text is compared exactly, including the two blanks after a plus sign, before it is
    // evaluated.
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, c.expected);
        EXPECT_EQ(evaluated(c.text, c.key), c.shown) << c.text.toStdString();
    }
}

TEST(ReportFormulas, GeneralLedgerAccountsWithAndWithoutPrefixes)
{
    // Three prefixes of two characters are followed by the account in 7 to 22 and a suffix in 23
    // to 25.
    const QStringList ranges = { "[1 to 2]", "[3 to 4]", "[5 to 6]", "[7 to 22]", "[23 to 25]" };
    // Unused prefixes are skipped, while a suffix is joined with a point that does not come from
    // the separator list.
    EXPECT_EQ(GLFormulaText("{g.a}", format({ 0, 0, 0, 16, 3 }, { "", "", "" }, ranges)),
        "{g.a}[7 to 22] + \".\" + {g.a}[23 to 25]");
    // The cut comes from the range text and not from the length: 19 still gives 7 to 22.
    EXPECT_EQ(GLFormulaText("{g.a}", format({ 0, 0, 0, 19, 0 }, { "", "", "" }, ranges)), "{g.a}[7 to 22]");
    // The skipped second prefix takes its "/" with it, so only the separators of used prefixes
    // appear.
    EXPECT_EQ(GLFormulaText("{g.a}", format({ 2, 0, 2, 16, 0 }, { "-", "/", "-" }, ranges)),
        "{g.a}[1 to 2] +  \"-\" + {g.a}[5 to 6] +  \"-\" + {g.a}[7 to 22]");
}

TEST(ReportFormulas, CompanyTextsWithQuotesStayTexts)
{
    ReportSettings settings;
    settings.CompanyName = "O'Brien \"Best\" Builders";
    settings.CompanyAddress1 = "1 \"Quote\" St";
    settings.CompanyState = "N'Y";
    settings.DataRoot = "/data/it's";
    settings.UseRichText = true;
    report::Design design
        = formulaDesignWith({ { "KQCOMPANY", "\"x\"" }, { "kqaddress", "" }, { "KQSTATE", "" },
            { "KQFOLDER", "" }, { "USERTF", "false" }, { "FMTBAR1", "{p.ponumber}" }, { "OTHER", "1" } });
    // Rewriting comes before compile, which builds the trees from the formula texts; in the other
    // order the old texts would be evaluated.
    RewriteReportFormulas(design, settings);
    design.compile();
    const auto value = [&](const char* name) {
        return report::evaluate(*design.findFormula(name)->formula.tree, OneField("po-7"));
    };
    EXPECT_EQ(value("KQCOMPANY").asString(), settings.CompanyName);
    EXPECT_EQ(value("KQADDRESS").asString(), settings.CompanyAddress1);
    EXPECT_EQ(value("KQSTATE").asString(), "N'Y");
    EXPECT_EQ(value("KQFOLDER").asString(), "/data/it's");
    EXPECT_TRUE(value("USERTF").asBoolean());
    // The field holds po-7, but the bar code is that of PO-7, so the rewritten formula raises the
    // value to upper case.
    EXPECT_EQ(value("FMTBAR1").asString(), report::code128AText("PO-7"));
    // A formula with a name the rewriting does not know keeps its text.
    EXPECT_EQ(design.findFormula("OTHER")->formula.text, "1");
}

TEST(ReportFormulas, TablesReadFromTheirLedgerFolders)
{
    ReportSettings settings;
    settings.DataFolder = "/co/PVData/Qzdata/";
    settings.HostReportPathGL = "/co/PVData/master_GLM/";
    settings.HostReportPathJC = "/co/PVData/master_JCM/";
    settings.HostReportPathBLS = "/co/PVData/standard_BLS/";
    // The prefix of the table name picks the folder, in either case of letters; a name without a
    // known prefix is read from DataFolder.
    EXPECT_EQ(ReportTableFolder("GLM_R1", settings), settings.HostReportPathGL);
    EXPECT_EQ(ReportTableFolder("jcm_r1", settings), settings.HostReportPathJC);
    EXPECT_EQ(ReportTableFolder("BLS_R4", settings), settings.HostReportPathBLS);
    EXPECT_EQ(ReportTableFolder("POHEADER", settings), settings.DataFolder);

    report::Design design;
    design.tables.resize(2);
    design.tables[0].name = "ESTIMATE_RXE_ITEMS";
    design.tables[1].name = "GLM_R1";
    // The leading ESTIMATE is replaced by the given estimate name and that table's folder stays
    // empty, while GLM_R1 still gets its ledger folder.
    SetReportTableLocations(design, settings, true, "Tower2");
    EXPECT_EQ(design.tables[0].name, "Tower2_RXE_ITEMS");
    EXPECT_EQ(design.tables[0].folder, "");
    EXPECT_EQ(design.tables[1].folder, settings.HostReportPathGL);
}
