#pragma once
// What the report-engine module changes in a design before its first run:
// the named formulas that carry the host's code formats, company details,
// rich-text setting and bar codes, and the folder (or, in an estimate report,
// the name) of every table.

#include "platform/report/Design.h"
#include "reports/ReportSettings.h"

// Rewrites the design's formulas by their names (letter case ignored; the
// code formats and the bar code by their first six letters):
//   FMTJOB, FMTEQU   the key cut into its segments with the separators
//   FMTJCC, FMTECC   (1, 1-2 or 1-3; cost codes 1 up to 4); a blank key
//                    prints blank
//   FMTGLA           prefix segments in use, the base account, and the
//                    sub-account after "." when it has a length
//   FMTBAR           Code128A(F): the framed Code 128 text that bar-code
//                    objects draw
//   KQCOMPANY ... KQFOLDER  the company's texts as quoted literals
//   USERTF           true or false
// Company texts are written as literals with their quotes doubled, so any
// text stays a value. Does not compile the design.
void RewriteReportFormulas(report::Design& design, const ReportSettings& settings);

// The text of a code formula F for a format (see RewriteReportFormulas).
QString CodeFormulaText(const QString& formulaText, const ReportCodeFormat& format, int maximumSegments);
QString GLFormulaText(const QString& formulaText, const ReportCodeFormat& format);

// The folder a table of a design is read from, by the first three letters of
// its name; DataFolder for the program's own tables.
QString ReportTableFolder(const QString& tableName, const ReportSettings& settings);

// Points every table of the design at its folder; in an estimate report
// renames the tables of the estimate (names holding "_RXE_" or "_PWT_") to
// the chosen estimate instead.
void SetReportTableLocations(
    report::Design& design, const ReportSettings& settings, bool estimateReport, const QString& estimateName);
