#pragma once
// platform/report: the report engine of the program.
//
// A run takes a compiled design (Design.h) whose tables have their folders
// set, a row source (RowSource.h) and the caller's parameter values and
// selection (RunRequest), and gives a RenderedReport: finished pages plus the
// printed values as data lines. The outputs are made from that:
//   PagePainter.h   pages drawn on any QPainter (PDF, printer, preview)
//   ReportExport.h  every file type of the report dialogs
//   PrinterService.h  the printers, replaceable in tests
// The preview window and the Qt printers are in platform/report/window.
//
// Formulas (FormulaParser.h) are parsed into trees and evaluated, never run as
// text; FormulaText.h quotes values for callers that build selections.

#include "platform/report/Design.h"
#include "platform/report/RenderedReport.h"
#include "platform/report/ReportData.h"
#include "platform/report/RowSource.h"

namespace report {

// Runs the design over the source. Throws EReportError with the engine's
// number (ReportError.h) for every failure of the design, its formulas, its
// parameters or its tables; errors of the data layer pass through.
RenderedReport runReport(const Design& design, RowSource& source, const RunRequest& request);

}
