/*
 * Runs reports for the whole program: it keeps the chosen printer and the report's options,
 * prepares the design and sends the result to a window, printer, file or mail. A caller usually
 * loads the printer defaults, fills Crpe1 and calls RunReport, which sets the output and goes on
 * to PrepareAndRunReport and Output. The prepared design is kept between runs, and currentPrinter_
 * is copied over Crpe1's printer in each run. Engine errors become a message followed by EAbort,
 * so callers need not report them again.
 */
#include "reports/UCRPEDM.h"

#include <utility>

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/core/Errors.h"
#include "platform/os/DesktopLauncher.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/PrinterService.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportRun.h"
#include "platform/report/window/ReportPreviewWindow.h"
#include "platform/settings/Paths.h"
#include "platform/ui/DialogService.h"
#include "reports/ReportFormulas.h"
#include "reports/UEmailRpt.h"

TCRPEDM* CRPEDM = nullptr;

TCRPEDM& RequireReportModule()
{
    if (CRPEDM == nullptr)
        throw Exception(QStringLiteral("The report module is not available."));
    return *CRPEDM;
}

// A missing module counts as nothing running. A true result means the user has already been told
// and the caller should stop.
bool TellWhileReportRuns()
{
    if (CRPEDM == nullptr || !CRPEDM->ReportRunning())
        return false;
    dialogs().information(QStringLiteral("Printing is still in progress. Please wait."));
    return true;
}

namespace {

inline constexpr auto kFaxPrinterFallback = "LaserFAX";

// A three-valued collation as a yes or no: False is no, the others as given.
bool collation(TReportComponent::TriState state, bool whenDefault, bool whenTrue)
{
    // The caller decides what the undecided states mean: ReportPrinterSetup passes the dialog's
    // last tick for True, PrintPages passes the device mode for Default. Only False has a fixed
    // answer.
    switch (state) {
    case TReportComponent::TriState::False:
        return false;
    case TReportComponent::TriState::Default:
        return whenDefault;
    case TReportComponent::TriState::True:
        break;
    }
    return whenTrue;
}

QString designPath(const QString& reportName)
{
    return Paths::FindCaseInsensitive(Paths::NativePath(reportName));
}

}

// Assigning a fresh object puts each field back to its initial value, including ones added later.
void TReportComponent::Clear() { *this = TReportComponent(); }

void TReportComponent::SetParameter(const QString& name, const QString& value)
{
    // The map tells letter case apart but parameter names do not. Setting "StartDate" after
    // "startdate" must drop the old entry first, or the run would receive both. erase returns the
    // next position, so the loop advances by itself only when nothing was removed.
    for (auto it = ParamFields.begin(); it != ParamFields.end();) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            it = ParamFields.erase(it);
        else
            ++it;
    }
    ParamFields.insert(name, value);
}

std::vector<report::DesignParameter> TReportComponent::ParameterFields() const
{
    // Reads the design from disk on each call and leaves the prepared one alone, so it shows the
    // parameters before any rewriting.
    return report::loadDesign(designPath(ReportName)).parameters;
}

TCRPEDM::TCRPEDM(std::shared_ptr<report::RowSource> rows, QObject* parent)
    : QObject(parent)
    , EmailOptionsDialog([](TCRPEDM& module) { return TEmailRpt::Execute(module); })
    , rows_(std::move(rows))
{
}

TCRPEDM::~TCRPEDM()
{
    // The windows are created without a parent, so the module deletes those still open. A window
    // that is already gone has turned its QPointer null and is skipped.
    for (const QPointer<report::ReportPreviewWindow>& window : previews_) {
        if (window)
            delete window.data();
    }
}

report::ReportPreviewWindow* TCRPEDM::PreviewWindow() const
{
    // Gives the most recently opened preview. The result can be null even with entries in the
    // list, when that window has been destroyed.
    return previews_.empty() ? nullptr : previews_.back().data();
}

QString TCRPEDM::LoadReportPrinterDefaults(const QString& designFileName)
{
    // Everything from the previous report is dropped first, Crpe1 included, so parameters and
    // options must be filled in after this call. Clearing the prepared design makes the next run
    // load it anew even under the same name.
    ReportPrinter = ReportPrinterSettings();
    Crpe1.Clear();
    lastPreparedDesign_.clear();
    prepared_.reset();
    currentPrinter_ = report::printers().defaultPrinter();
    const std::optional<StoredReportPrinter> stored = ReadReportPrinterDefaults(designFileName);
    if (!stored)
        return currentPrinter_;
    // Kept even when the stored printer is not installed; ApplyReportPrinterSettings still hands
    // these numbers to the next run.
    ReportPrinter = stored->Settings;
    // The stored name may be part of the installed name (a printer reached
    // over another server); the last match wins.
    QString installed;
    if (!stored->PrinterName.isEmpty()) {
        for (const QString& printer : report::printers().installedPrinters()) {
            if (printer.contains(stored->PrinterName))
                installed = printer;
        }
    }
    if (!installed.isEmpty()) {
        currentPrinter_ = installed;
        Crpe1.PrinterName = installed;
        ApplyReportPrinterSettings();
    }
    // Returns the name as stored, which can differ from currentPrinter_: it may be just a part of
    // the installed name, or belong to a printer that was not found.
    return stored->PrinterName;
}

std::optional<QString> TCRPEDM::ChooseDesignFile() const
{
    FileRequest request;
    request.startFolder = Settings.ReportFolder;
    request.filter = QStringLiteral("Crystal Reports (*.crs)|*.crs");
    const std::optional<QString> file = dialogs().chooseOpenFile(request);
    if (!file)
        return std::nullopt;
    // Only the file name is returned, so a folder the user changed to in the dialog is lost.
    return QFileInfo(*file).fileName();
}

QString TCRPEDM::ReportPrinterSetup(const QString& designFileName)
{
    PrinterChoice choice;
    choice.printerName = currentPrinter_;
    choice.fromPage = Crpe1.StartPage;
    choice.toPage = Crpe1.StopPage;
    // A count from the report's printer settings goes before the component's own; 0 means none is
    // set.
    choice.copies = ReportPrinter.Copies != 0 ? ReportPrinter.Copies : Crpe1.Copies;
    // The dialog's box starts ticked for the report's default collation and
    // keeps its own previous state when the report collates.
    choice.collate = collation(Crpe1.Collation, true, lastDialogCollate_);
    // The next three settings are filled in only if the device number translates, so that unknown
    // ones stay open in the dialog.
    if (const auto size = PageSizeOfDevicePaper(Crpe1.DeviceMode.Paper))
        choice.pageSize = *size;
    if (const auto orientation = OrientationOfDevice(Crpe1.DeviceMode.Orientation))
        choice.orientation = *orientation;
    if (const auto source = PaperSourceOfDeviceBin(Crpe1.DeviceMode.Bin))
        choice.paperSource = *source;

    // Cancelling changes nothing, and the present printer is returned.
    if (dialogs().choosePrinter(choice)) {
        lastDialogCollate_ = choice.collate;
        Crpe1.StartPage = choice.fromPage;
        Crpe1.StopPage = choice.toPage;
        Crpe1.Copies = choice.copies;
        Crpe1.Collation
            = choice.collate ? TReportComponent::TriState::True : TReportComponent::TriState::False;
        currentPrinter_
            = choice.printerName.isEmpty() ? report::printers().defaultPrinter() : choice.printerName;
        Crpe1.PrinterName = currentPrinter_;
        // Reset first so that no earlier setting survives in what may be stored below: a choice
        // the dialog leaves open becomes 0.
        ReportPrinter = ReportPrinterSettings();
        ReportPrinter.Copies = choice.copies;
        ReportPrinter.Bin = choice.paperSource ? DeviceBin(*choice.paperSource) : 0;
        ReportPrinter.Paper
            = choice.pageSize ? DevicePaper(static_cast<QPageSize::PageSizeId>(*choice.pageSize)) : 0;
        ReportPrinter.Orientation = choice.orientation
            ? DeviceOrientation(static_cast<QPageLayout::Orientation>(*choice.orientation))
            : 0;
        // An unticked box gives 0, which ApplyReportPrinterSettings skips. The answer No therefore
        // travels in Crpe1.Collation, set above.
        ReportPrinter.Collation = choice.collate ? 1 : 0;
        ApplyReportPrinterSettings();
        // Only the stored defaults depend on this answer; the choice already applies to the coming
        // run.
        if (dialogs().confirmYesNo(QStringLiteral("Keep these settings as defaults for this report?")))
            WriteReportPrinterDefaults(
                designFileName, StoredReportPrinter { currentPrinter_, ReportPrinter });
    }
    return currentPrinter_;
}

void TCRPEDM::RunReport(int kind, int exportType, bool toFile, bool showPrintButton)
{
    if (Crpe1.PrinterName.isEmpty()) {
        currentPrinter_ = report::printers().defaultPrinter();
        Crpe1.PrinterName = currentPrinter_;
    }
    // Kind 1 opens a preview, 2 prints or writes a file, 3 mails and 4 faxes. Any other number
    // returns without running anything.
    switch (kind) {
    case 1:
        Crpe1.OutputTo = TReportComponent::Output::Window;
        Crpe1.ShowPrintButton = showPrintButton;
        break;
    case 2:
        if (toFile) {
            // A type of -1, no selection, stands for the first export type.
            const report::ExportType& type = report::exportType(exportType == -1 ? 0 : exportType);
            const std::optional<QString> file = ChooseExportFile(type);
            // Leaving the file dialog ends the whole run here, before a design is loaded.
            if (!file)
                throw EAbort();
            Crpe1.OutputTo = TReportComponent::Output::Export;
            Crpe1.ExportDestination = TReportComponent::Destination::File;
            // A type without a format leaves Crpe1.ExportType as it was.
            if (type.format)
                Crpe1.ExportType = *type.format;
            Crpe1.ExportFileName = *file;
        } else {
            Crpe1.OutputTo = TReportComponent::Output::Printer;
        }
        break;
    case 3: {
        // Set before the dialog opens, so the caption serves as a proposal and whatever the dialog
        // leaves in EmailSubject is what MailExport sends.
        EmailSubject = ReportDialogCaption;
        if (!EmailOptionsDialog(*this))
            throw EAbort();
        const report::ExportType& type = report::exportType(std::max(EmailFileType, 0));
        Crpe1.OutputTo = TReportComponent::Output::Export;
        Crpe1.ExportDestination = TReportComponent::Destination::Mail;
        if (type.format)
            Crpe1.ExportType = *type.format;
        Crpe1.MailAttachmentName = type.attachmentName;
        break;
    }
    case 4:
        // currentPrinter_ has to change along with Crpe1.PrinterName, because PrepareAndRunReport
        // copies it over that name. The fax printer thus remains the current one after the run.
        currentPrinter_ = Settings.FaxPrinterName.trimmed().isEmpty() ? QLatin1String(kFaxPrinterFallback)
                                                                      : Settings.FaxPrinterName;
        Crpe1.PrinterName = currentPrinter_;
        Crpe1.OutputTo = TReportComponent::Output::Printer;
        break;
    default:
        return;
    }
    PrepareAndRunReport();
}

std::optional<QString> TCRPEDM::ChooseExportFile(const report::ExportType& type)
{
    FileRequest request;
    request.startFolder = Settings.PrintFileFolder;
    request.filter = type.filter;
    request.defaultExtension = type.extension;
    if (!Crpe1.ExportFileName.endsWith(QLatin1String(".CRS"), Qt::CaseInsensitive))
        request.fileName = Crpe1.ExportFileName;
    // Declining to overwrite opens the dialog again with the declined name as the proposal. The
    // loop ends with a new name, a confirmed one or a cancel.
    for (;;) {
        const std::optional<QString> file = dialogs().chooseSaveFile(request);
        if (!file)
            return std::nullopt;
        if (!QFileInfo::exists(*file)
            || dialogs().confirmYesNo(QStringLiteral("Do you want to overwrite the existing file?")))
            return file;
        request.fileName = *file;
    }
}

void TCRPEDM::PrepareAndRunReport()
{
    // Worked out for this run alone: a later one must not read them stale.
    const std::shared_ptr<report::MemoryRowSource> programTables = std::exchange(Crpe1.ProgramTables, nullptr);
    try {
        // Preparing is skipped while the design name is unchanged. The test does not look at
        // Settings or the estimate, so a change there takes effect only after another name or
        // LoadReportPrinterDefaults has cleared the prepared design.
        if (Crpe1.ReportName != lastPreparedDesign_ || !prepared_)
            PrepareDesign();
        Crpe1.PrinterName = currentPrinter_;
        ApplyReportPrinterSettings();
        SetReportRunning(true);
        report::RunRequest request;
        request.parameters = Crpe1.ParamFields;
        request.selection = Crpe1.SelectionFormula;
        request.printDate = Crpe1.PrintDate;
        request.format = Settings.Format;
        // Starts from a copy of the design's page, so the sizes applied below do not stick to the
        // prepared design for later runs.
        report::PageSpec page = prepared_->page;
        if (const auto size = PageSizeOfDevicePaper(Crpe1.DeviceMode.Paper))
            page.size = *size;
        // The design's own orientation holds as long as this flag is set;
        // ApplyReportPrinterSettings clears it once a printer orientation is chosen.
        if (!Crpe1.KeepOwnOrientation) {
            if (const auto orientation = OrientationOfDevice(Crpe1.DeviceMode.Orientation))
                page.orientation = *orientation;
        }
        request.page = page;
        if (programTables) {
            report::TablesInFront rows(*programTables, *rows_);
            Output(report::runReport(*prepared_, rows, request));
        } else {
            Output(report::runReport(*prepared_, *rows_, request));
        }
    } catch (...) {
        // The failed run is over, but previews of earlier runs may still be open and keep the
        // module busy. The flag is set before the error handling, which leaves by an exception.
        SetReportRunning(!previews_.empty());
        HandleEngineError(std::current_exception());
    }
}

void TCRPEDM::PrepareDesign()
{
    report::Design design = report::loadDesign(designPath(Crpe1.ReportName));
    // Formulas and tables are changed before compile, since neither step compiles and the compiled
    // design must hold the final text.
    RewriteReportFormulas(design, Settings);
    SetReportTableLocations(design, Settings, EstimateReport, EstimateName);
    design.compile();
    // The design and its name are stored last. If loading or compiling throws, the earlier pair
    // stays intact and the failed name is prepared again next time.
    prepared_ = std::move(design);
    lastPreparedDesign_ = Crpe1.ReportName;
}

void TCRPEDM::ApplyReportPrinterSettings()
{
    // A 0 leaves the value already in Crpe1, so calling this repeatedly, as setup and run both do,
    // has no further effect.
    if (ReportPrinter.Copies != 0)
        Crpe1.Copies = ReportPrinter.Copies;
    if (ReportPrinter.Bin != 0)
        Crpe1.DeviceMode.Bin = ReportPrinter.Bin;
    if (ReportPrinter.Paper != 0)
        Crpe1.DeviceMode.Paper = ReportPrinter.Paper;
    if (ReportPrinter.Collation != 0)
        Crpe1.DeviceMode.Collation = ReportPrinter.Collation;
    if (ReportPrinter.Orientation != 0) {
        Crpe1.DeviceMode.Orientation = ReportPrinter.Orientation;
        Crpe1.KeepOwnOrientation = false;
    }
}

void TCRPEDM::Output(const report::RenderedReport& rendered)
{
    switch (Crpe1.OutputTo) {
    case TReportComponent::Output::Window: {
        auto* window = new report::ReportPreviewWindow(rendered, Crpe1.ShowPrintButton);
        // The preview prints what it shows, with the printer of the run.
        const auto pages = std::make_shared<report::RenderedReport>(rendered);
        connect(window, &report::ReportPreviewWindow::printRequested, this,
            [this, pages] { PrintPages(*pages); });
        // Entries whose window has vanished are removed along with the closed one. With two
        // previews open, closing one leaves the report running; closing the second ends it.
        connect(window, &report::ReportPreviewWindow::closed, this, [this, window] {
            std::erase_if(
                previews_, [window](const auto& open) { return open.isNull() || open.data() == window; });
            SetReportRunning(!previews_.empty());
        });
        previews_.emplace_back(window);
        // Asked for from a dialog that holds the program (the print dialogs
        // run modally), the preview holds it in turn until it is closed:
        // otherwise it would open blocked, behind the dialog.
        if (QApplication::activeModalWidget() != nullptr)
            window->setWindowModality(Qt::ApplicationModal);
        window->show();
        window->raise();
        window->activateWindow();
        // Returns past the reset at the end, because a preview counts as a running report until it
        // is closed.
        return;
    }
    case TReportComponent::Output::Printer:
        PrintPages(rendered);
        break;
    case TReportComponent::Output::Export:
        if (Crpe1.ExportDestination == TReportComponent::Destination::Mail)
            MailExport(rendered);
        else
            report::exportReport(rendered, Crpe1.ExportType, Crpe1.ExportFileName);
        break;
    }
    SetReportRunning(false);
}

void TCRPEDM::PrintPages(const report::RenderedReport& rendered)
{
    report::PrintJob job;
    // Printer, copies and page range are read from Crpe1 at the moment of printing. For a preview
    // that is when its print request arrives, not when the window was opened.
    job.printerName = Crpe1.PrinterName.isEmpty() ? report::printers().defaultPrinter() : Crpe1.PrinterName;
    // An untitled report is named after its design: "PO Order Receipt.crs" prints as "PO Order
    // Receipt".
    job.documentName
        = rendered.title.isEmpty() ? QFileInfo(Crpe1.ReportName).completeBaseName() : rendered.title;
    // A count of 0, meaning not set, still prints one copy.
    job.copies = std::max(Crpe1.Copies, 1);
    job.collate = collation(Crpe1.Collation, Crpe1.DeviceMode.Collation == 1, true);
    job.fromPage = Crpe1.StartPage;
    job.toPage = Crpe1.StopPage;
    job.paperSource = PaperSourceOfDeviceBin(Crpe1.DeviceMode.Bin);
    report::printers().print(rendered, job);
}

void TCRPEDM::MailExport(const report::RenderedReport& rendered)
{
    // The mail program reads the attachment after this run has ended, so its
    // folder outlives the run; the name is the one of the export table.
    QTemporaryDir folder(QStandardPaths::writableLocation(QStandardPaths::TempLocation)
        + QStringLiteral("/quorvel-mail-XXXXXX"));
    if (!folder.isValid())
        throw report::EReportError(report::ReportErrorCode::OutputFailed,
            QStringLiteral("No folder for the e-mail attachment could be made: %1")
                .arg(folder.errorString()));
    folder.setAutoRemove(false);
    // Needs the attachment name RunReport took from the export type, so that the receiver sees a
    // fitting file name.
    const QString attachment = folder.filePath(Crpe1.MailAttachmentName);
    report::exportReport(rendered, Crpe1.ExportType, attachment);
    QString body = EmailMessage;
    // Goes through plain line feeds first, so that a line already ending in "\r\n" does not end up
    // with two carriage returns.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    desktopLauncher().startProgram(QStringLiteral("xdg-email"),
        { QStringLiteral("--utf8"), QStringLiteral("--attach"), attachment,
            mailToUrl(EmailTo, EmailSubject, body) },
        QString());
}

void TCRPEDM::HandleEngineError(const std::exception_ptr& error)
{
    try {
        // Rethrown to sort it by type. An exception that is not an EReportError passes through to
        // the caller unchanged.
        std::rethrow_exception(error);
    } catch (const report::EReportError& engine) {
        const QString numbered
            = QStringLiteral("\nError number %1 %2").arg(engine.number()).arg(engine.engineText());
        QString message;
        switch (engine.code()) {
        case report::ReportErrorCode::DesignNotFound:
            message
                = QStringLiteral("This report does not appear to exist in the report directory") + numbered;
            break;
        case report::ReportErrorCode::ParameterInvalid:
            // A parameter error can also come up when the design is not there, so the file is
            // looked for to choose the fitting message.
            if (QFileInfo(designPath(Settings.ReportFolder + ReportDesignName)).isFile())
                message = QStringLiteral(
                              "This report has parameters that are not supported by this print dialog\n"
                              "Please use another report.")
                    + numbered;
            else
                message = QStringLiteral("The selected report does not exist in the report directory ")
                    + Settings.ReportFolder;
            break;
        case report::ReportErrorCode::OutOfMemory:
            message
                = QStringLiteral("There is not enough memory available to complete the call or an incorrect "
                                 "ODBC handle was specified.")
                + numbered;
            break;
        case report::ReportErrorCode::SortDirection:
            message
                = QStringLiteral(
                      "Sort direction must be either %1 or %2. You have specified a sort direction "
                      "other than those allowed.")
                      .arg(QLatin1String(report::kDescendingOrder), QLatin1String(report::kAscendingOrder))
                + numbered;
            break;
        case report::ReportErrorCode::FormulaError:
            message = QStringLiteral("There is a formula error in the replacement formula text.") + numbered;
            break;
        case report::ReportErrorCode::DatabaseMismatch:
            message = QStringLiteral("This report may need to be verified against the current database")
                + numbered;
            break;
        default:
            // Codes without a message of their own go on to the caller as the original engine
            // error, with no dialog shown.
            throw;
        }
        dialogs().error(message);
        // The user has seen the message, so the caller only learns that the run was given up.
        throw EAbort();
    }
}

void TCRPEDM::SetReportRunning(bool running) { reportRunning_ = running; }
