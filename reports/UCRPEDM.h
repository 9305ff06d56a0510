#pragma once
// reports: the report path of the program. TCRPEDM (one instance, CRPEDM)
// runs every document and journal through the report engine
// (platform/report): a print path names the design, sets its parameters and
// selection on the report component Crpe1, loads the design's printer
// defaults, may let the user change them, and runs the report to the preview,
// the printer or a file, e-mail or the fax printer. Before a design's first
// run the module rewrites its host formulas and points its tables at their
// folders (ReportFormulas.h); printer defaults live in the registry
// (ReportPrinterDefaults.h); TEmailRpt asks for the e-mail options.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/report/Design.h"
#include "platform/report/ReportExport.h"
#include "platform/report/RowSource.h"
#include "reports/ReportPrinterDefaults.h"
#include "reports/ReportSettings.h"

namespace report {
class MemoryRowSource;
class ReportPreviewWindow;
struct RenderedReport;
}

// The report component: the design to run, its parameter values and
// selection, and the printer and output it runs with.
struct TReportComponent {
    enum class TriState { Default, True, False };
    enum class Output { Window, Printer, Export };
    enum class Destination { File, Mail };

    QString ReportName; // full path of the design
    QHash<QString, QString> ParamFields; // by parameter name: dates "yyyy,mm,dd", booleans "True"/"False"
    QString SelectionFormula; // replaces the design's selection when not blank
    // Tables the program worked out for the next run (a posting journal's
    // figures): a design's table of one of their names is read from here,
    // every other from the data. The run takes them.
    std::shared_ptr<report::MemoryRowSource> ProgramTables;
    QDate PrintDate = QDate::currentDate();

    QString PrinterName;
    int Copies = 1;
    int StartPage = 0; // 0: from the first
    int StopPage = 0; // 0: to the last
    TriState Collation = TriState::Default;
    ReportPrinterSettings DeviceMode; // bin, paper, orientation, collation as device-mode numbers
    bool KeepOwnOrientation = true; // the design's orientation wins unless a setting overrides it

    Output OutputTo = Output::Window;
    bool ShowPrintButton = true;
    Destination ExportDestination = Destination::File;
    report::ExportFormat ExportType = report::ExportFormat::PlainText;
    QString ExportFileName;
    QString MailAttachmentName;

    // Back to the state of a new component (everything above).
    void Clear();
    // Sets a parameter value by name (letter case ignored, as the design's).
    void SetParameter(const QString& name, const QString& value);
    // The parameters the design of ReportName declares. Throws
    // report::EReportError when the design cannot be read.
    std::vector<report::DesignParameter> ParameterFields() const;
};

class TCRPEDM final : public QObject {
    Q_OBJECT
public:
    // rows: where designs read their tables.
    explicit TCRPEDM(std::shared_ptr<report::RowSource> rows, QObject* parent = nullptr);
    ~TCRPEDM() override;

    ReportSettings Settings; // filled by the program (see ReportSettings.h)
    TReportComponent Crpe1;
    QString ReportDesignName; // the design's file name, set by the print paths

    // E-mail output (kind 3); callers may preset EmailTo (the vendor's address).
    QString EmailTo;
    QString EmailSubject;
    QString EmailMessage;
    int EmailFileType = 8; // export type index, PDF
    // Set by the report dialog while it runs a design: its caption, the
    // e-mail subject's preset. Empty for every other print path.
    QString ReportDialogCaption;
    // Set by the report dialog for designs that read estimate tables.
    bool EstimateReport = false;
    QString EstimateName;

    // The five report printer settings (0: not set).
    ReportPrinterSettings ReportPrinter;

    // Resets the component and the settings, selects the system's default
    // printer and applies the design's stored printer when it is installed.
    // Returns the stored printer name (also when that printer is no longer
    // installed), or the default printer's name when the design has none.
    QString LoadReportPrinterDefaults(const QString& designFileName);

    // The printer dialog for the design; on confirmation takes the choice
    // into the component and the settings and offers to keep it as the
    // design's default. Returns the name of the current printer.
    QString ReportPrinterSetup(const QString& designFileName);

    // "New Design" of the print dialogs: the open dialog on the report folder
    // for a design file ("Crystal Reports (*.crs)|*.crs"). The chosen file's
    // name without its folder; nothing when the user cancels.
    std::optional<QString> ChooseDesignFile() const;

    // Runs Crpe1's design: kind 1 preview (with a print button when
    // showPrintButton), 2 printer or, with toFile, a file of export type
    // `exportType` chosen in a save dialog, 3 e-mail, 4 fax printer; other
    // kinds do nothing. A cancelled dialog throws EAbort. Engine errors the
    // user can act on are shown with their message and end the run with
    // EAbort; every other error is thrown on.
    void RunReport(int kind, int exportType, bool toFile, bool showPrintButton);

    bool WinFaxAvailable() const { return false; }
    // True from the start of a run until the print ends, the preview closes or
    // the run fails.
    bool ReportRunning() const { return reportRunning_; }
    // The system's current printer (the default until a design or the
    // printer dialog selects another).
    QString CurrentPrinter() const { return currentPrinter_; }
    // The preview window opened last, while it is open.
    report::ReportPreviewWindow* PreviewWindow() const;

    // The e-mail options dialog of kind 3; returns false when cancelled. The
    // default shows TEmailRpt; tests replace it.
    std::function<bool(TCRPEDM&)> EmailOptionsDialog;

private:
    void PrepareAndRunReport();
    void PrepareDesign();
    void Output(const report::RenderedReport& report);
    void PrintPages(const report::RenderedReport& report);
    void MailExport(const report::RenderedReport& report);
    std::optional<QString> ChooseExportFile(const report::ExportType& type);
    void HandleEngineError(const std::exception_ptr& error);
    void ApplyReportPrinterSettings();
    void SetReportRunning(bool running);

    std::shared_ptr<report::RowSource> rows_;
    std::optional<report::Design> prepared_;
    QString lastPreparedDesign_;
    QString currentPrinter_;
    bool lastDialogCollate_ = false;
    bool reportRunning_ = false;
    std::vector<QPointer<report::ReportPreviewWindow>> previews_; // open ones
};

// The module's one instance; null until the main window creates it.
extern TCRPEDM* CRPEDM;

// CRPEDM; throws Exception when the main window has not created it.
TCRPEDM& RequireReportModule();

// Whether a report still runs (a print, preview or export of CRPEDM): then
// the user is told "Printing is still in progress. Please wait." and the
// caller stops what it was about to do (post, close, send).
bool TellWhileReportRuns();
