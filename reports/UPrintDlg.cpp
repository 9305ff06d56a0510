/*
 * Builds a print dialog out of the parameters a report design declares, then feeds the answers to
 * the report module and starts the run. The constructor loads the design, turns it into a plan,
 * and creates range panels, single-value rows and, for estimate designs, a name field from it.
 * Leaving a job or vendor field reformats its text, and the job fields also decide whether extras
 * can be entered. The output buttons all go through Run, which gathers the values, fills the
 * module's component and calls RunReport. Printer name and copies come from the module, which the
 * dialog shares with the other print paths.
 */
#include "reports/UPrintDlg.h"

#include "reports/UCRPEDM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/HostKeyFormat.h"
#include "platform/core/Errors.h"
#include "platform/db/DataSource.h"
#include "platform/db/Filter.h"
#include "platform/db/Table.h"
#include "platform/report/Design.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/HourglassCursor.h"

using printdlg::RangeKind;

namespace {

// Text of count letters z, so 3 gives "zzz". It presets the upper end of a code range, and JobLeft
// compares with it to tell whether the user has changed that end.
QString letters(int count) { return QString(count, QLatin1Char('z')); }

// Starts at the current date, or at 1 January 2000 when today is false.
QDateEdit* datePicker(QWidget* parent, bool today)
{
    auto* picker = new TDateEdit(parent);
    picker->setCalendarPopup(true);
    picker->setDate(today ? QDate::currentDate() : QDate(2000, 1, 1));
    return picker;
}

}

TPrintDlg::TPrintDlg(TCRPEDM& module, const QString& menuReportFile, QWidget* parent)
    : QDialog(parent)
    , MenuReportFile(menuReportFile)
    , module_(module)
{
    const HourglassCursor hourglass;
    const QFileInfo file(menuReportFile);
    setObjectName(QStringLiteral("PrintDlg"));
    // The title is the file name up to its last dot. Run passes it on as ReportDialogCaption,
    // which presets the e-mail subject.
    setWindowTitle(file.completeBaseName());
    // Loading the defaults resets the report component, so this must come before ReportName is
    // set; the other way round the name would be lost. The returned name can belong to a printer
    // that is no longer installed, and it is shown as it is.
    const QString printer = module_.LoadReportPrinterDefaults(file.fileName());
    module_.Crpe1.ReportName = menuReportFile;

    const report::Design design = report::loadDesign(menuReportFile);
    const printdlg::ParameterPlan plan = printdlg::PlanParameters(design);
    module_.EstimateReport = plan.estimate;

    auto* layout = new QVBoxLayout(this);
    auto* area = new QWidget(this);
    auto* columns = new QHBoxLayout(area);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* panelArea = new QWidget(area);
    auto* rowArea = new QWidget(area);
    columns->addWidget(panelArea);
    columns->addWidget(rowArea);
    layout->addWidget(area);
    BuildPanels(plan, panelArea);
    BuildRows(plan, rowArea);

    auto* printerBox = new QGroupBox(QStringLiteral("Printer"), this);
    auto* printerGrid = new QGridLayout(printerBox);
    PName = new QLabel(printer, printerBox);
    CopiesLbl = new QLabel(printerBox);
    PrtDate = datePicker(printerBox, true);
    PrintToFile = new QCheckBox(QStringLiteral("Print to f&ile"), printerBox);
    FileFmt = new QComboBox(printerBox);
    // The index of the entry, not its text, goes to RunReport as the export type: CSV Text is 0,
    // HTML 7 and the last entry 8. Keep the order in step with the export types.
    FileFmt->addItems(
        { QStringLiteral("CSV Text"), QStringLiteral("Tab Separated"), QStringLiteral("Plain Text"),
            QStringLiteral("Rich Text"), QStringLiteral("Excel 5"), QStringLiteral("Word Doc"),
            QStringLiteral("Lotus (WK3)"), QStringLiteral("HTML"), QStringLiteral("PDF ") });
    // The format can be chosen only while "Print to file" is ticked; the box starts unticked,
    // hence the disabled start.
    FileFmt->setEnabled(false);
    connect(PrintToFile, &QCheckBox::toggled, FileFmt, &QWidget::setEnabled);
    printerGrid->addWidget(PName, 0, 0, 1, 2);
    printerGrid->addWidget(CopiesLbl, 1, 0);
    printerGrid->addWidget(new QLabel(QStringLiteral("Report Date"), printerBox), 2, 0);
    printerGrid->addWidget(PrtDate, 2, 1);
    printerGrid->addWidget(PrintToFile, 3, 0);
    printerGrid->addWidget(FileFmt, 3, 1);
    layout->addWidget(printerBox);

    auto* buttons = new QHBoxLayout;
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    PreviewBtn = new QPushButton(QStringLiteral("&Preview"), this);
    StartBtn = new QPushButton(QStringLiteral("&Start"), this);
    FaxBtn = new QPushButton(
        module_.WinFaxAvailable() ? QStringLiteral("Winfax") : QStringLiteral("&Fax"), this);
    EmailBtn = new QPushButton(QStringLiteral("&Email"), this);
    SetupBtn = new QPushButton(QStringLiteral("P&rinter Setup"), this);
    for (QPushButton* button : { CancelBtn, PreviewBtn, StartBtn, FaxBtn, EmailBtn, SetupBtn }) {
        // A push button in a QDialog is auto-default unless told otherwise, and Enter in a field
        // would then press one. Switched off, Enter just finishes the field and lets its
        // formatting handler run.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The number is RunReport's output kind: 1 preview, 2 printer or file, 3 e-mail, 4 fax.
    connect(PreviewBtn, &QPushButton::clicked, this, [this] { Run(1); });
    connect(StartBtn, &QPushButton::clicked, this, [this] { Run(2); });
    connect(EmailBtn, &QPushButton::clicked, this, [this] { Run(3); });
    connect(FaxBtn, &QPushButton::clicked, this, [this] { Run(4); });
    connect(SetupBtn, &QPushButton::clicked, this, &TPrintDlg::PrinterSetup);
    new QShortcut(QKeySequence(Qt::Key_F3), this, this, &QDialog::reject);
    ShowCopies();
}

// Members are destroyed before the QDialog base deletes its child widgets. Without the explicit
// delete the lookup combos would still exist when sources_ and ownTables_ are already gone.
TPrintDlg::~TPrintDlg()
{
    // The lookups follow data sources the dialog owns: they go first.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

// Picks the table, key field and list columns for a kind of range. An empty result means there is
// nothing to look up, either because the data module is absent or because the kind is Dates;
// CodeField answers that with a plain edit field.
TPrintDlg::Lookup TPrintDlg::LookupFor(RangeKind kind)
{
    // Opens a separate read-only table for this dialog. ownTables_ owns it through a unique_ptr,
    // so the raw pointer handed out stays valid while more tables are added.
    const auto own = [this](const char* table, const char* field, QStringList columns) -> Lookup {
        if (QZDM == nullptr)
            return {};
        auto& opened = ownTables_.emplace_back(std::make_unique<TtbTable>(&QZDM->KQDATA));
        opened->SetTableName(QLatin1String(table));
        opened->SetReadOnly(true);
        opened->Open();
        return { opened.get(), QLatin1String(field), std::move(columns) };
    };
    // Borrows a table of a host data module, opening it if needed. It stays the module's property
    // and is not closed here, so changes to its state, such as a filter, have to be undone.
    const auto host = [](TtbTable* table, const char* field, QStringList columns) -> Lookup {
        if (table == nullptr)
            return {};
        if (!table->Active())
            table->Open();
        return { table, QLatin1String(field), std::move(columns) };
    };
    // Job and extras lists need both the job cost module and JCPresent; the vendor list likewise
    // needs its module and a ledger that is not missing. Otherwise the pointer stays null and the
    // user types the code.
    const bool jobCost = KQJCDM != nullptr && JCPresent;
    TtbTable* jobs = jobCost ? &KQJCDM->JOBS1 : nullptr;
    TtbTable* extras = jobCost ? &KQJCDM->EXTRAS : nullptr;
    TtbTable* vendors = KQAPDM != nullptr && !APLedgerMissing ? &KQAPDM->KQSUPPLIERS : nullptr;
    switch (kind) {
    case RangeKind::Items:
        return own("itmmastr", "itemcode",
            { QStringLiteral("itemcode\t20\tItem"), QStringLiteral("itemdescription\t50\tDescription") });
    case RangeKind::Locs:
        return own("location", "location",
            { QStringLiteral("location\t10\tLocation"), QStringLiteral("description\t30\tDescription") });
    case RangeKind::Classes:
        return own("icclass", "class",
            { QStringLiteral("class\t10\tClass"), QStringLiteral("description\t30\tDescription") });
    case RangeKind::Orders:
        return own("poheader", "ponumber",
            { QStringLiteral("ponumber\t12\tPO Number"), QStringLiteral("supplier\t10\tVendor") });
    case RangeKind::Receipts:
        return own("recheader", "recnumber",
            { QStringLiteral("recnumber\t10\tReceipt"), QStringLiteral("recdate\t10\tDate") });
    case RangeKind::Jobs:
        return host(
            jobs, "JOB", { QStringLiteral("JOB\t12\tJob"), QStringLiteral("JDESC\t30\tDescription") });
    case RangeKind::Suppliers:
        return host(
            vendors, "VENDOR", { QStringLiteral("VENDOR\t10\tVendor"), QStringLiteral("VNAME\t30\tName") });
    case RangeKind::Extras:
        return host(extras, "EXTRA",
            { QStringLiteral("EXTRA\t10\tExtra"), QStringLiteral("XDESC\t30\tDescription") });
    case RangeKind::Dates:
        break;
    }
    return {};
}

// Returns a lookup combo when there is a table behind the range, else a plain line edit. Callers
// treat both as QLineEdit, so the rest of the dialog need not know which one it got.
QLineEdit* TPrintDlg::CodeField(const printdlg::RangePanelSpec& spec, const Lookup& lookup, QWidget* parent)
{
    if (lookup.dataSet == nullptr)
        return new QLineEdit(parent);
    // The combo gets its own data source, kept in sources_, even when the two ends of a range read
    // the same table.
    auto* source = sources_.emplace_back(std::make_unique<TDataSource>(lookup.dataSet)).get();
    auto* combo = new TDBLookupCombo(parent);
    combo->SetLookupSource(source);
    combo->LookupField = lookup.field;
    combo->SetSelected(lookup.columns);
    if (spec.kind == RangeKind::Extras) {
        // The extras list shows the first job's extras only.
        TDataSet* extras = lookup.dataSet;
        // Looks the Jobs panel up when the list opens, not now, because that panel may be built
        // after this one. A first job formatted as 1001 gives the filter XJOB = '1001'; without a
        // Jobs panel the job is empty text.
        combo->OnDropDown = [this, extras] {
            RangePanel* jobs = Panel(RangeKind::Jobs);
            const QString job = jobs != nullptr ? FormatJob(jobs->fromText->text()) : QString();
            extras->SetFilter(QStringLiteral("XJOB = ") + QuotedStr(job));
            extras->SetFiltered(true);
        };
        // The extras table is shared with the host module, so the filter goes off again once the
        // list closes. Otherwise other users of the table would keep seeing one job's extras.
        connect(combo, &TDBLookupCombo::closedUp, this, [extras] { extras->SetFiltered(false); });
    }
    return combo;
}

void TPrintDlg::BuildPanels(const printdlg::ParameterPlan& plan, QWidget* area)
{
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const printdlg::RangePanelSpec& spec : plan.panels) {
        RangePanel panel { spec };
        auto* box = new QGroupBox(spec.caption, area);
        box->setObjectName(spec.name);
        auto* row = new QHBoxLayout(box);
        if (spec.kind == RangeKind::Dates) {
            panel.fromDate = datePicker(box, true);
            panel.toDate = datePicker(box, true);
            row->addWidget(panel.fromDate);
            row->addWidget(panel.toDate);
        } else {
            // One lookup serves both ends, so a table of the dialog's own is opened once per
            // panel, not twice.
            const Lookup lookup = LookupFor(spec.kind);
            panel.fromText = CodeField(spec, lookup, box);
            panel.toText = CodeField(spec, lookup, box);
            // With toLetters at 5 the upper end starts as "zzzzz" while the lower end starts
            // blank, so the untouched range is meant to take in all codes.
            panel.toText->setText(letters(spec.toLetters));
            row->addWidget(panel.fromText);
            row->addWidget(panel.toText);
        }
        panel.panel = box;
        layout->addWidget(box);
        Panels.push_back(panel);
    }
    layout->addStretch();
    // Wiring waits until the loop is done, because Panel returns the address of an element of
    // Panels and the job handlers keep it. Adding a panel afterwards could move the elements and
    // leave that pointer dangling.
    if (RangePanel* jobs = Panel(RangeKind::Jobs)) {
        connect(jobs->fromText, &QLineEdit::editingFinished, this,
            [this, jobs] { JobLeft(jobs->fromText, true); });
        connect(
            jobs->toText, &QLineEdit::editingFinished, this, [this, jobs] { JobLeft(jobs->toText, false); });
    }
    if (RangePanel* vendors = Panel(RangeKind::Suppliers)) {
        // These handlers capture the field itself, not the panel. Setting the text from code does
        // not emit editingFinished, so the formatting does not trigger itself again.
        for (QLineEdit* field : { vendors->fromText, vendors->toText })
            connect(field, &QLineEdit::editingFinished, this,
                [field] { field->setText(FormatVendor(field->text())); });
    }
}

void TPrintDlg::BuildRows(const printdlg::ParameterPlan& plan, QWidget* area)
{
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    int index = 0;
    for (const report::DesignParameter& parameter : plan.rows) {
        GenericRow row { parameter };
        row.caption = new QLabel(parameter.name, area);
        grid->addWidget(row.caption, index, 0);
        switch (parameter.type) {
        case report::ParameterType::Date:
            // Dates start at today except from row index genericRowCount - 1 on, where they start
            // at 1 January 2000.
            row.date = datePicker(area, index + 1 < printdlg::genericRowCount);
            grid->addWidget(row.date, index, 1);
            break;
        case report::ParameterType::Boolean:
            row.check = new QCheckBox(area);
            grid->addWidget(row.check, index, 1);
            break;
        default: {
            row.edit = new QLineEdit(area);
            // An empty pattern means the type accepts free text, and then no validator is set.
            const QString pattern = printdlg::RowPattern(parameter.type);
            if (!pattern.isEmpty())
                row.edit->setValidator(
                    new QRegularExpressionValidator(QRegularExpression(pattern), row.edit));
            grid->addWidget(row.edit, index, 1);
            break;
        }
        }
        // Exactly one of date, check and edit is set by now. ParameterValues relies on that to
        // choose the conversion.
        Rows.push_back(row);
        ++index;
    }
    if (plan.estimate) {
        EstPanel = new QWidget(area);
        auto* row = new QHBoxLayout(EstPanel);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(QStringLiteral("Estimate Name"), EstPanel));
        EstimateEdit = new QLineEdit(EstPanel);
        row->addWidget(EstimateEdit);
        auto* browse = new QPushButton(QStringLiteral("..."), EstPanel);
        row->addWidget(browse);
        connect(browse, &QPushButton::clicked, this, &TPrintDlg::ChooseEstimate);
        // The estimate field takes the grid row after the last parameter, across both columns.
        // With three parameters it sits in row 3, and the stretch below goes to row 4, which keeps
        // the rows together at the top.
        grid->addWidget(EstPanel, index, 0, 1, 2);
    }
    grid->setRowStretch(index + 1, 1);
}

// Finds the first panel of a kind, or null when the design has no such range. The pointer refers
// into Panels and is valid as long as no panel is added.
TPrintDlg::RangePanel* TPrintDlg::Panel(RangeKind kind)
{
    for (RangePanel& panel : Panels) {
        if (panel.spec.kind == kind)
            return &panel;
    }
    return nullptr;
}

void TPrintDlg::JobLeft(QLineEdit* field, bool first)
{
    field->setText(FormatJob(field->text()));
    RangePanel* jobs = Panel(RangeKind::Jobs);
    // Leaving the first job copies it to the last job if that is blank or still holds its preset.
    // With toLetters at 4, "zzzz" is replaced by the first job, giving a range of one job; a last
    // job the user entered is kept.
    if (first && !field->text().isEmpty()
        && (jobs->toText->text().isEmpty() || jobs->toText->text() == letters(jobs->spec.toLetters)))
        jobs->toText->setText(field->text());
    // Comes after the copy, since the extras check looks at both job fields.
    UpdateExtras();
}

// Lets extras be entered only when ExtrasUsable accepts the two jobs. Does nothing unless the
// design has both an extras and a jobs range.
void TPrintDlg::UpdateExtras()
{
    RangePanel* extras = Panel(RangeKind::Extras);
    RangePanel* jobs = Panel(RangeKind::Jobs);
    if (extras == nullptr || jobs == nullptr)
        return;
    const bool usable = printdlg::ExtrasUsable(jobs->fromText->text(), jobs->toText->text());
    for (QLineEdit* field : { extras->fromText, extras->toText }) {
        // ParameterValues reads disabled fields too, so clearing is what keeps an extra of an
        // earlier job out of the run.
        if (!usable)
            field->clear();
        field->setEnabled(usable);
    }
}

// Collects the values under the design's parameter names. Rows are added after panels, so if both
// carried the same name the row's value would replace the panel's.
QHash<QString, QString> TPrintDlg::ParameterValues() const
{
    QHash<QString, QString> values;
    for (const RangePanel& panel : Panels) {
        if (panel.spec.kind == RangeKind::Dates) {
            values.insert(panel.spec.from, printdlg::DateValue(panel.fromDate->date()));
            values.insert(panel.spec.to, printdlg::DateValue(panel.toDate->date()));
        } else if (panel.spec.kind == RangeKind::Extras) {
            // Extras are formatted here because no handler does it when the field is left, unlike
            // jobs and vendors.
            values.insert(panel.spec.from, FormatExtra(panel.fromText->text()));
            values.insert(panel.spec.to, FormatExtra(panel.toText->text()));
        } else {
            values.insert(panel.spec.from, panel.fromText->text());
            values.insert(panel.spec.to, panel.toText->text());
        }
    }
    for (const GenericRow& row : Rows) {
        const QString& name = row.parameter.name;
        if (row.edit != nullptr)
            values.insert(name, printdlg::TypedValue(name, row.edit->text()));
        else if (row.check != nullptr)
            values.insert(name, printdlg::BooleanValue(row.check->isChecked()));
        else
            values.insert(name, printdlg::DateValue(row.date->date()));
    }
    return values;
}

// Transfers the dialog's state to the module and starts the output. After a preview the dialog
// stays open, so this can run several times and sets the report name, parameters and date anew.
void TPrintDlg::Run(int kind)
{
    outputKind_ = kind;
    // Checked before the module is touched. A name of blanks alone counts as missing, and the
    // exception ends the run.
    if (EstPanel != nullptr && EstimateEdit->text().trimmed().isEmpty())
        throw Exception(QStringLiteral("You must select an estimate for this report before proceding."));
    const QHash<QString, QString> values = ParameterValues();
    module_.Crpe1.ReportName = MenuReportFile;
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        module_.Crpe1.SetParameter(value.key(), value.value());
    module_.Crpe1.PrintDate = PrtDate->date();
    module_.ReportDialogCaption = windowTitle();
    if (EstimateEdit != nullptr)
        module_.EstimateName = EstimateEdit->text();
    // The e-mail dialog fills its recipient from the module, so an address left by an earlier run
    // must go first.
    module_.EmailTo.clear();
    module_.RunReport(kind, FileFmt->currentIndex(), PrintToFile->isChecked(), true);
    // A preview leaves the dialog open for another run; the other kinds close it. If RunReport
    // throws, for example EAbort after a cancelled save dialog, this is not reached and the dialog
    // stays.
    if (kind != 1)
        accept();
}

void TPrintDlg::PrinterSetup()
{
    // Printer defaults are kept by design file name, so the folder is stripped. The setup may also
    // change the number of copies, hence the refresh that follows.
    PName->setText(module_.ReportPrinterSetup(QFileInfo(MenuReportFile).fileName()));
    ShowCopies();
}

// The label does not follow the component by itself; call this after anything that may change
// Crpe1.Copies.
void TPrintDlg::ShowCopies()
{
    CopiesLbl->setText(QStringLiteral("Copies : ") + QString::number(module_.Crpe1.Copies));
}

void TPrintDlg::ChooseEstimate()
{
    FileRequest request;
    request.startFolder = CtlRXDefaultLoc;
    request.filter = QStringLiteral("RXE (*.RXE)|*.RXE");
    const std::optional<QString> file = dialogs().chooseOpenFile(request);
    if (!file)
        return;
    // Drops the folder and the last extension, so "house.v2.RXE" becomes "house.v2". Cancelling
    // has already returned, leaving the earlier name in place. Run copies the field again because
    // the name can also be typed.
    EstimateEdit->setText(QFileInfo(*file).completeBaseName());
    module_.EstimateName = EstimateEdit->text();
}
