/*
 * Adapts a loaded design to the current settings before it is compiled. RewriteReportFormulas
 * picks formulas by name and replaces their text, using CodeFormulaText and GLFormulaText to cut a
 * stored key into segments with separators. SetReportTableLocations then gives each table its
 * folder, or in an estimate report its new name. Segments are numbered from 1 throughout, while
 * the lists of a format start at 0.
 */
#include "reports/ReportFormulas.h"

#include "platform/report/FormulaText.h"

namespace {

QString separatorAfter(const ReportCodeFormat& format, int segment)
{
    // A segment outside the list has no separator and gives empty text, which joined still writes
    // as an empty literal between the pieces.
    return segment >= 1 && segment <= format.Separators.size() ? format.Separators[segment - 1] : QString();
}

int lengthOf(const ReportCodeFormat& format, int segment)
{
    return segment >= 1 && segment <= format.SegmentLengths.size() ? format.SegmentLengths[segment - 1] : 0;
}

QString piece(const QString& formula, const ReportCodeFormat& format, int segment)
{
    // A segment without a range yields the whole formula. The segment must be at least 1, as there
    // is no check below that.
    return formula + (segment <= format.SegmentRanges.size() ? format.SegmentRanges[segment - 1] : QString());
}

// The pieces of the segments joined by their separators, in the spacing the
// host's report designs use.
QString joined(const QString& formula, const ReportCodeFormat& format, const QList<int>& segments)
{
    QString text;
    for (int i = 0; i < segments.size(); ++i) {
        // The separator comes from the segment just before in the list, not from the one with the
        // next lower number. When GLFormulaText passes 1 and 4, they are joined by the separator
        // after 1.
        if (i > 0)
            text += QStringLiteral(" +  ") + report::quoteString(separatorAfter(format, segments[i - 1]))
                + QStringLiteral(" + ");
        text += piece(formula, format, segments[i]);
    }
    return text;
}

bool nameIs(const QString& name, const char* wanted)
{
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

bool startsWith(const QString& name, const char* prefix)
{
    // Compares exactly the first six letters, so the prefix passed must have six. FMTJOB2 matches
    // FMTJOB.
    return name.left(6).compare(QLatin1String(prefix), Qt::CaseInsensitive) == 0;
}

}

QString CodeFormulaText(const QString& formulaText, const ReportCodeFormat& format, int maximumSegments)
{
    // Finds the last segment in use; segment 1 always counts. Lengths 3, 3, 0 give 2, while 3, 0,
    // 2 give 3 and keep the empty middle segment, so that the later range still lines up with its
    // separator.
    int last = 1;
    for (int segment = 2; segment <= maximumSegments; ++segment) {
        if (lengthOf(format, segment) >= 1)
            last = segment;
    }
    QList<int> segments;
    for (int segment = 1; segment <= last; ++segment)
        segments << segment;
    // A single segment has no separators to suppress, so it needs no blank test.
    if (segments.size() == 1)
        return joined(formulaText, format, segments);
    // A line without the code prints blank, not its separators alone.
    return QStringLiteral("if Trim(") + formulaText + QStringLiteral(") = \"\" then \"\" else ")
        + joined(formulaText, format, segments);
}

QString GLFormulaText(const QString& formulaText, const ReportCodeFormat& format)
{
    QList<int> segments;
    // Prefixes 2 and 3 are looked at only when prefix 1 has a length; without it the text starts
    // at the base account, segment 4.
    if (lengthOf(format, 1) != 0) {
        segments << 1;
        if (lengthOf(format, 2) >= 1)
            segments << 2;
        if (lengthOf(format, 3) >= 1)
            segments << 3;
    }
    segments << 4;
    QString text = joined(formulaText, format, segments);
    // The sub-account is joined with a fixed "." and not with the format's own separator. Lengths
    // 2, 0, 0, 4, 3 give segment 1, its separator, segment 4, "." and segment 5.
    if (lengthOf(format, 5) != 0)
        text += QStringLiteral(" + \".\" + ") + piece(formulaText, format, 5);
    return text;
}

void RewriteReportFormulas(report::Design& design, const ReportSettings& settings)
{
    for (report::NamedFormula& named : design.formulas) {
        // The formula's present text is built into the FMT results, so a second pass over the same
        // design would wrap them again. PrepareDesign therefore starts from a freshly loaded
        // design.
        const QString f = named.formula.text.trimmed();
        const QString& name = named.name;
        QString text;
        if (startsWith(name, "FMTJOB"))
            text = CodeFormulaText(f, settings.JobFormat, 3);
        else if (startsWith(name, "FMTJCC"))
            text = CodeFormulaText(f, settings.CostCodeFormat, 4);
        else if (startsWith(name, "FMTEQU"))
            text = CodeFormulaText(f, settings.EquipFormat, 3);
        else if (startsWith(name, "FMTECC"))
            text = CodeFormulaText(f, settings.EqCostCodeFormat, 4);
        else if (startsWith(name, "FMTGLA"))
            text = GLFormulaText(f, settings.GLFormat);
        else if (startsWith(name, "FMTBAR"))
            text = QStringLiteral("Code128A(") + f + u')';
        else if (nameIs(name, "KQCOMPANY"))
            text = report::quoteString(settings.CompanyName);
        else if (nameIs(name, "KQADDRESS"))
            text = report::quoteString(settings.CompanyAddress1);
        else if (nameIs(name, "KQADDRESS2"))
            text = report::quoteString(settings.CompanyAddress2);
        else if (nameIs(name, "KQCITY"))
            text = report::quoteString(settings.CompanyCity);
        else if (nameIs(name, "KQSTATE"))
            text = report::quoteSingle(settings.CompanyState);
        else if (nameIs(name, "KQZIP"))
            text = report::quoteSingle(settings.CompanyZip);
        else if (nameIs(name, "KQPHONE"))
            text = report::quoteSingle(settings.CompanyPhone);
        else if (nameIs(name, "KQFOLDER"))
            text = report::quoteSingle(settings.DataRoot);
        else if (nameIs(name, "USERTF"))
            text = settings.UseRichText ? QStringLiteral("true") : QStringLiteral("false");
        else
            continue;
        // Reached only for a recognised name; other formulas keep their text through the continue
        // above.
        named.formula.text = text;
    }
}

QString ReportTableFolder(const QString& tableName, const ReportSettings& settings)
{
    const QString prefix = tableName.left(3).toUpper();
    // Holds pointers to the settings, so no path is copied while searching. A folder that is set
    // but empty is returned as it is, without falling back to DataFolder.
    const std::pair<const char*, const QString*> folders[]
        = { { "APM", &settings.HostReportPathAP }, { "JCM", &settings.HostReportPathJC },
              { "EQM", &settings.HostReportPathEQ }, { "GLM", &settings.HostReportPathGL },
              { "BLI", &settings.HostReportPathBLI }, { "BLS", &settings.HostReportPathBLS },
              { "JCT", &settings.HostReportPathJCT }, { "EQS", &settings.HostReportPathEQS } };
    for (const auto& [letters, folder] : folders) {
        if (prefix == QLatin1String(letters))
            return *folder;
    }
    return settings.DataFolder;
}

void SetReportTableLocations(
    report::Design& design, const ReportSettings& settings, bool estimateReport, const QString& estimateName)
{
    for (report::DesignTable& table : design.tables) {
        bool estimateTable = false;
        if (estimateReport) {
            for (const char* marker : { "_RXE_", "_PWT_" }) {
                const int at
                    = static_cast<int>(table.name.indexOf(QLatin1String(marker), 0, Qt::CaseInsensitive));
                if (at >= 0) {
                    // Keeps the name from the marker onwards: with estimate "Hall",
                    // "DEMO_RXE_ITEM" becomes "Hall_RXE_ITEM". Such a table keeps the folder it
                    // has in the design.
                    table.name = estimateName + table.name.mid(at);
                    estimateTable = true;
                }
            }
        }
        if (!estimateTable)
            table.folder = ReportTableFolder(table.name, settings);
    }
}
