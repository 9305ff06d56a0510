/*
 * Takes sales lines from billing, lets the user give them stock locations and posts them to
 * inventory under one accounting date. The update object owns the real lines; the grid shows a
 * copy in a client dataset, tied to them by each line's index. Loading, posting and clearing
 * change the update's list, after which the grid must be refilled, while a location change is
 * written to both sides. Posting returns the counters of the records written, which collect in the
 * window and select what the journal prints. The journal controls therefore stay disabled until a
 * post has produced some.
 */
#include "hostexchange/forms/USNInterface.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "data/ControlSettings.h"
#include "data/JournalDesigns.h"
#include "data/TableScope.h"
#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/KQGlobals.h"
#include "hostexchange/BillingSales.h"
#include "platform/ui/DBDateEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/GuardedStep.h"
#include "platform/ui/Help.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/KeyPreview.h"
#include "platform/ui/MdiWindows.h"
#include "reports/PrintToFileRow.h"
#include "reports/UCRPEDM.h"

namespace {

// The journal of the billing posting when the company has chosen none.
const QString billingJournal = QStringLiteral("IV Billing Posting Journal.crs");

const QString sniWaitingText = QStringLiteral("Updating Billing Records.......Please Wait");

// The grid's columns until the user keeps a layout of their own.
const QStringList snigridColumns { QStringLiteral("Location\t10\tLocation"), QStringLiteral("IICUST\t10\tCustomer"),
    QStringLiteral("IIGDATE\t10\tGen Date"), QStringLiteral("IISITEM\t10\tStd Item"), QStringLiteral("IIJOB\t10\tJob"),
    QStringLiteral("IIEXTRA\t10\tExtra"), QStringLiteral("IICCODE\t12\tCost Code"),
    QStringLiteral("IIUNITS\t10\tQuantity"), QStringLiteral("IIUOM\t10\tUOM"), QStringLiteral("IIAMT\t10\tSale Value"),
    QStringLiteral("ICStatus\t40\tICStatus"), QStringLiteral("IICAT\t3\tIICAT") };

void setSniHelp(QWidget* control, int topic) { control->setProperty("helpContext", topic); }

}

TSNInterface::TSNInterface(TQZDM& module, TKQBLDM& billing, VendorSession& session, QWidget* parent)
    : QWidget(parent)
    , update_(std::make_unique<hostexchange::BillingSalesUpdate>(module, billing, session))
    , locations_(&module.KQDATA)
{
    const HourglassCursor wait;
    setObjectName(QStringLiteral("SNInterface"));
    setWindowTitle(QStringLiteral("Update from Billing"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Without the data module, or with no design chosen for kind 22, the name is still empty here
    // and the standard journal is used.
    if (GFDM != nullptr)
        ReportDesignName = JournalDesign(GFDM->sysjrnls, 22).trimmed();
    if (ReportDesignName.isEmpty())
        ReportDesignName = billingJournal;

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    auto* step1 = new QWidget;
    OpenTableOn(locations_, "location", "location");
    LocationLst = new TDBLookupCombo(step1);
    LocationLst->setObjectName(QStringLiteral("LocationLst"));
    LocationLst->SetLookupSource(&locationSource_);
    LocationLst->LookupField = QStringLiteral("location");
    LocationLst->SetSelected({ QStringLiteral("location\t10\tLocation"), QStringLiteral("description\t30\tDescription") });
    // Agrees with ChangeLocsClick, which puts the value in capitals before storing it.
    LocationLst->UpperCase = true;
    setSniHelp(LocationLst, 2513);
    ChangeLocs = new QPushButton(QStringLiteral("&Update Locations"), step1);
    ChangeLocs->setObjectName(QStringLiteral("ChangeLocs"));
    auto* step1Layout = new QVBoxLayout(step1);
    step1Layout->addWidget(new QLabel(QStringLiteral("Assign Stock Locations to Sales Lines")));
    auto* locationRow = new QHBoxLayout;
    locationRow->addWidget(new QLabel(QStringLiteral("Stock Location")));
    locationRow->addWidget(LocationLst);
    locationRow->addWidget(ChangeLocs);
    locationRow->addStretch();
    step1Layout->addLayout(locationRow);
    step1Layout->addWidget(new QLabel(QStringLiteral("Hint :- You can hold your Ctrl Key down to select multiple lines")));
    PageControl->addTab(step1, QStringLiteral("Step 1"));

    auto* step2 = new QWidget;
    AcctDate = new TDateEdit(QDate::currentDate(), step2);
    AcctDate->setObjectName(QStringLiteral("AcctDate"));
    AcctDate->setCalendarPopup(true);
    setSniHelp(AcctDate, 2515);
    auto* step2Layout = new QVBoxLayout(step2);
    step2Layout->addWidget(new QLabel(QStringLiteral("Assign an Accounting Date for these transactions")));
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("Accounting Date")));
    dateRow->addWidget(AcctDate);
    dateRow->addStretch();
    step2Layout->addLayout(dateRow);
    PageControl->addTab(step2, QStringLiteral("Step 2"));

    auto* step3 = new QWidget;
    auto* step3Layout = new QVBoxLayout(step3);
    step3Layout->addWidget(new QLabel(QStringLiteral("Post the Sales")));
    PrintSetup = new QPushButton(QStringLiteral("Printer &Setup"), step3);
    PreviewBtn = new QPushButton(QStringLiteral("Pre&view"), step3);
    Printjnl = new QPushButton(QStringLiteral("P&rint"), step3);
    PostSales = new QPushButton(QStringLiteral("&Post Sales"), step3);
    PostSales->setObjectName(QStringLiteral("PostSales"));
    auto* tools = new QHBoxLayout;
    for (QPushButton* button : { PrintSetup, PreviewBtn, Printjnl, PostSales })
        tools->addWidget(button);
    tools->addStretch();
    step3Layout->addLayout(tools);
    PName = new QLabel(step3);
    auto* printerRow = new QHBoxLayout;
    printerRow->addWidget(new QLabel(QStringLiteral("Printer")));
    printerRow->addWidget(PName, 1);
    step3Layout->addLayout(printerRow);
    // Both controls are kept because enableJournal switches them and RunJournal reads them.
    const PrintToFileRow toFile = AddPrintToFileRow(*step3Layout, step3);
    PrttoFile = toFile.box;
    FileFmt = toFile.types;
    setSniHelp(PrttoFile, 2509);
    setSniHelp(FileFmt, 2511);
    pb1 = new QProgressBar(step3);
    pb1->setVisible(false);
    step3Layout->addWidget(pb1);
    PlsWait = new QLabel(sniWaitingText, step3);
    PlsWait->setObjectName(QStringLiteral("PlsWait"));
    PlsWait->setVisible(false);
    step3Layout->addWidget(PlsWait);
    PageControl->addTab(step3, QStringLiteral("Step 3"));

    auto* step4 = new QWidget;
    auto* step4Layout = new QVBoxLayout(step4);
    step4Layout->addWidget(new QLabel(QStringLiteral("Clear non-stock entries")));
    ClearBtn = new QPushButton(QStringLiteral("Clear"), step4);
    ClearBtn->setObjectName(QStringLiteral("Clear"));
    step4Layout->addWidget(ClearBtn);
    step4Layout->addStretch();
    PageControl->addTab(step4, QStringLiteral("Step 4"));

    // The dataset and its fields have to exist before the grid is attached to it.
    defineLines();
    snigrid = new TDBGrid(this);
    snigrid->setObjectName(QStringLiteral("snigrid"));
    setSniHelp(snigrid, 2510);
    snigrid->SetDataSource(&linesSource_);
    snigrid->SetReadOnly(true);
    // Needed by ChangeLocsClick, which works through every selected row.
    snigrid->SetMultiSelect(true);
    // The key must be set before showLayout asks for the kept layout.
    snigrid->SetLayoutKey(QStringLiteral("Software\\Quorvel\\INV"), QStringLiteral("SNInterfaceItemGrid"));
    snigrid->SetCellColors([this](const QString& field, const GridRow& row, QColor& text, QColor&) {
        snigridCalcCellColors(field, row, text);
    });
    Popup = new QMenu(snigrid);
    Popup->addAction(QStringLiteral("Select all"), this, [this] { Selectall1Click(); });
    Popup->addAction(QStringLiteral("Deselect all"), this, [this] { Deselectall1Click(); });
    snigrid->SetPopupMenu(Popup);

    BottomBar = new QWidget(this);
    FinishBtn = new QPushButton(QStringLiteral("&Finish"), BottomBar);
    auto* help = new QPushButton(QStringLiteral("&Help"), BottomBar);
    auto* bottom = new QHBoxLayout(BottomBar);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch();
    bottom->addWidget(FinishBtn);
    bottom->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addWidget(snigrid, 1);
    layout->addWidget(BottomBar);

    connect(ChangeLocs, &QPushButton::clicked, this, [this] { guarded([this] { ChangeLocsClick(); }); });
    connect(PostSales, &QPushButton::clicked, this, [this] { guarded([this] { PostSalesClick(); }); });
    connect(ClearBtn, &QPushButton::clicked, this, [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(PreviewBtn, &QPushButton::clicked, this, [this] { guarded([this] { RunJournal(1); }); });
    connect(Printjnl, &QPushButton::clicked, this, [this] { guarded([this] { RunJournal(2); }); });
    connect(PrintSetup, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (CRPEDM != nullptr)
                PName->setText(CRPEDM->ReportPrinterSetup(ReportDesignName));
        });
    });
    connect(FinishBtn, &QPushButton::clicked, this, [this] { CloseMdiChild(*this); });
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(2510); });
    auto* keys = new KeyPreview(this);
    // Both keys go through the button's click, which does nothing while the button is disabled. As
    // PostSalesClick disables the bar that holds it, neither key can close the window in the
    // middle of a post.
    keys->bind(Qt::Key_F3, [this] { FinishBtn->click(); }, KeyMoment::Release);
    keys->bind(Qt::Key_Escape, [this] { FinishBtn->click(); });
    // F4 opens the list of the location box (which drops down by itself) or
    // the calendar of the date.
    keys->bindIf(Qt::Key_F4, [this] {
        // With the focus elsewhere, false leaves F4 to the control that has it.
        if (!AcctDate->hasFocus())
            return false;
        DropDownCalendar(*AcctDate);
        return true;
    });
    BindFocusedHelp(*this, 2510);
    // Nothing has been posted yet, so there is no journal to print.
    enableJournal(false);

    // The callbacks use this window's controls; the window owns the update object, so they do not
    // outlive it. The maximum is set first because the bar ignores a value beyond its range.
    update_->OnProgress = [this](int done, int total) {
        pb1->setMaximum(total);
        pb1->setValue(done);
    };
    update_->OnMarking = [this](int lines) {
        PlsWait->setText(QStringLiteral("Updating %1 Billing Records.......Please Wait").arg(lines));
        PlsWait->setVisible(true);
        // Draws the label at once: a plain update would wait for the event loop, which does not
        // run while the records are being marked.
        PlsWait->repaint();
    };
    // Load fills the update's list and fillGrid copies it, so the order is fixed.
    update_->Load();
    fillGrid();
    showLayout();
    PageControl->setCurrentIndex(0);
    resize(900, 520);
}

// Defined here, where BillingSales.h is included, because destroying the unique_ptr needs the
// complete type.
TSNInterface::~TSNInterface() = default;

void TSNInterface::defineLines()
{
    // The dataset is only a display copy and posting works from the update's list, so no log of
    // changes is needed.
    cdsBLI.LogChanges = false;
    // The line's place in the update's list: the records and the lines stay
    // in step, as the grid is filled from the list each time.
    cdsBLI.AddFieldDef(QStringLiteral("Line"), TFieldType::ftInteger);
    cdsBLI.AddFieldDef(QStringLiteral("Location"), TFieldType::ftString, 10);
    cdsBLI.AddFieldDef(QStringLiteral("IICUST"), TFieldType::ftString, 10);
    // Carried in the records but absent from the default columns, as are Line, IIGSEQ, IISEQ and
    // IIMISC.
    cdsBLI.AddFieldDef(QStringLiteral("IICONT"), TFieldType::ftString, 10);
    cdsBLI.AddFieldDef(QStringLiteral("IIGDATE"), TFieldType::ftDate);
    cdsBLI.AddFieldDef(QStringLiteral("IIGSEQ"), TFieldType::ftSmallint);
    cdsBLI.AddFieldDef(QStringLiteral("IISEQ"), TFieldType::ftSmallint);
    cdsBLI.AddFieldDef(QStringLiteral("IISITEM"), TFieldType::ftString, 10);
    cdsBLI.AddFieldDef(QStringLiteral("IIJOB"), TFieldType::ftString, 10);
    cdsBLI.AddFieldDef(QStringLiteral("IIEXTRA"), TFieldType::ftString, 10);
    cdsBLI.AddFieldDef(QStringLiteral("IICCODE"), TFieldType::ftString, 12);
    cdsBLI.AddFieldDef(QStringLiteral("IIUNITS"), TFieldType::ftFloat);
    cdsBLI.AddFieldDef(QStringLiteral("IIUOM"), TFieldType::ftString, 20);
    cdsBLI.AddFieldDef(QStringLiteral("IIAMT"), TFieldType::ftCurrency);
    cdsBLI.AddFieldDef(QStringLiteral("IICAT"), TFieldType::ftString, 3);
    cdsBLI.AddFieldDef(QStringLiteral("IIMISC"), TFieldType::ftSmallint);
    // Not filled by fillGrid: the text is worked out from the update's line by cdsBLICalcFields.
    cdsBLI.AddCalculatedField(QStringLiteral("ICStatus"), TFieldType::ftString, 40);
    cdsBLI.OnCalcFields = [this](TDataSet& lines) { cdsBLICalcFields(lines); };
    cdsBLI.CreateDataSet();
    // The masks follow CreateDataSet, once the fields are there to be looked up. They change how
    // job and cost code are shown, not the stored values.
    cdsBLI.FieldByName(QStringLiteral("IIJOB")).SetEditMask(CodeMasks.JobEditMask);
    cdsBLI.FieldByName(QStringLiteral("IICCODE")).SetEditMask(CodeMasks.CostCodeEditMask);
}

void TSNInterface::showLayout()
{
    if (!snigrid->LoadLayout())
        snigrid->SetSelected(snigridColumns);
    // Extras and categories show only where the host uses them, whatever
    // layout was kept.
    std::vector<GridColumn> columns = snigrid->Columns();
    // Runs after either layout is in place, so a column kept from a time when extras were in use
    // is dropped as well. With ExtrasInUse false and StdCategoriesExist true, for example, only
    // IIEXTRA goes.
    std::erase_if(columns, [](const GridColumn& column) {
        return (!ExtrasInUse && column.fieldName.compare(QLatin1String("IIEXTRA"), Qt::CaseInsensitive) == 0)
            || (!StdCategoriesExist && column.fieldName.compare(QLatin1String("IICAT"), Qt::CaseInsensitive) == 0);
    });
    snigrid->SetColumns(std::move(columns));
}

void TSNInterface::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Later show events stop here, so the printer defaults are loaded and the items checked once
    // for each window.
    if (activated_)
        return;
    activated_ = true;
    if (CRPEDM != nullptr)
        guarded([this] { PName->setText(CRPEDM->LoadReportPrinterDefaults(ReportDesignName)); });
    if (update_->ItemsWithoutReference()) {
        PageControl->setEnabled(false);
        // Waits until the show event is over, since the message and the closing should not run
        // inside it. The steps are already disabled meanwhile, and with this as its context the
        // call is dropped if the window goes first.
        QTimer::singleShot(0, this, [this] {
            dialogs().information(QStringLiteral("Some of your items do not have Sernavo inferface codes.\n"
                                                 "Please run the Send Items to Billing from the setup menu to "
                                                 "rectify the situation."));
            CloseMdiChild(*this);
        });
    }
}

void TSNInterface::enableJournal(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*> { PrintSetup, PreviewBtn, Printjnl, PrttoFile })
        w->setEnabled(enabled);
    // The file types need both a journal to print and a ticked box; enabling the row with the box
    // clear leaves them disabled.
    FileFmt->setEnabled(enabled && PrttoFile->isChecked());
}

void TSNInterface::fillGrid()
{
    // The selection refers to rows that are about to be removed, so it goes first.
    snigrid->ClearSelection();
    // Keeps the grid from following each appended record; it is switched on again after First,
    // with the cursor back at the top.
    cdsBLI.DisableControls();
    cdsBLI.EmptyDataSet();
    int index = 0;
    for (const hostexchange::BillingLine& line : update_->Lines) {
        cdsBLI.Append();
        const auto set = [this](const char* field, const QVariant& value) {
            cdsBLI.FieldByLatin1(field).SetValue(value);
        };
        set("Line", index++);
        set("Location", line.location);
        set("IICUST", line.customer);
        set("IICONT", line.contract);
        set("IIGDATE", line.generated);
        set("IIGSEQ", line.generation);
        set("IISEQ", line.sequence);
        set("IISITEM", line.standardItem);
        set("IIJOB", line.job);
        set("IIEXTRA", line.extra);
        set("IICCODE", line.costCode);
        set("IIUNITS", line.units);
        set("IIUOM", line.unit);
        set("IIAMT", line.amount);
        set("IICAT", line.category);
        set("IIMISC", line.taken ? 1 : 0);
        cdsBLI.Post();
    }
    cdsBLI.First();
    cdsBLI.EnableControls();
}

void TSNInterface::cdsBLICalcFields(TDataSet& lines)
{
    const int index = lines.FieldByLatin1("Line").AsInteger();
    // Guards the list access: with three lines, only 0 to 2 get a status, and any other index
    // leaves the field unset.
    if (index < 0 || index >= int(update_->Lines.size()))
        return;
    lines.FieldByLatin1("ICStatus").SetAsString(update_->Status(update_->Lines[std::size_t(index)]));
}

// Changes only the text colour. Status text is always red, and other cells keep the grid's own
// colour unless they are blank codes.
void TSNInterface::snigridCalcCellColors(const QString& field, const GridRow& row, QColor& text) const
{
    if (field.compare(QLatin1String("ICStatus"), Qt::CaseInsensitive) == 0) {
        text = Qt::red;
        return;
    }
    // A blank code would show only its mask's separators: drawn in the
    // grid's background they do not read as a code.
    const bool code = field.compare(QLatin1String("IIJOB"), Qt::CaseInsensitive) == 0
        || field.compare(QLatin1String("IICCODE"), Qt::CaseInsensitive) == 0;
    // A value of spaces counts as blank too, since it is trimmed before the test.
    if (code && row.Value(field).toString().trimmed().isEmpty())
        text = snigrid->View().palette().color(QPalette::Base);
}

void TSNInterface::Selectall1Click() { snigrid->View().selectAll(); }

void TSNInterface::Deselectall1Click() { snigrid->ClearSelection(); }

void TSNInterface::ChangeLocsClick()
{
    const HourglassCursor wait;
    // The value is not checked against the location table here, and an empty box blanks the
    // location of the selected lines.
    const QString location = LocationLst->Value().trimmed().toUpper();
    cdsBLI.DisableControls();
    // Its destructor switches the controls on again on every way out, including an exception from
    // Edit or Post.
    struct Restore {
        TClientDataSet& lines;
        ~Restore() { lines.EnableControls(); }
    } restore { cdsBLI };
    // Moves the dataset's cursor from one selected row to the next; with nothing selected, no line
    // changes.
    for (const TBookmark& mark : snigrid->SelectedRows()) {
        cdsBLI.GotoBookmark(mark);
        cdsBLI.Edit();
        cdsBLI.FieldByLatin1("Location").SetAsString(location);
        cdsBLI.Post();
        // Posting reads the update's list and not the grid, so the change must be made here as
        // well. A record whose Line is 4 updates Lines[4].
        update_->Lines[std::size_t(cdsBLI.FieldByLatin1("Line").AsInteger())].location = location;
    }
    snigrid->ClearSelection();
}

void TSNInterface::PostSalesClick()
{
    // The whole window is held still during the post: no second post, location change or Finish
    // can start while the update works on its lines.
    snigrid->setUpdatesEnabled(false);
    BottomBar->setEnabled(false);
    PageControl->setEnabled(false);
    pb1->setValue(0);
    pb1->setVisible(true);
    // Undoes the settings above at the end of the method or on an exception. It also restores the
    // label's text, into which OnMarking writes a count.
    struct Restore {
        TSNInterface* window;
        ~Restore()
        {
            window->pb1->setVisible(false);
            window->PlsWait->setVisible(false);
            window->PlsWait->setText(sniWaitingText);
            window->snigrid->setUpdatesEnabled(true);
            window->BottomBar->setEnabled(true);
            window->PageControl->setEnabled(true);
        }
    } restore { this };
    const QList<qint64> written = update_->PostSales(AcctDate->date());
    // The post has worked on the list, so the grid is refilled from it before the user is told
    // anything.
    fillGrid();
    dialogs().information(QStringLiteral("Sales update completed successfully."));
    // Counters add up over the window's life: posts that write 3 and then 2 records give a journal
    // of 5. The reminder below therefore also appears after a post that wrote none, if an earlier
    // one did.
    journal_ += written;
    if (!journal_.isEmpty()) {
        dialogs().information(QStringLiteral("You should now print your posting journal."));
        // The pages are still disabled at this point; Qt remembers the request, and the buttons
        // come alive when Restore enables the pages.
        enableJournal(true);
    }
}

// Handles the "Clear" button of step 4.
void TSNInterface::SpeedButton1Click()
{
    // Hides the waiting label and resets its text on every way out, in case OnMarking has shown it
    // with a count.
    struct Restore {
        QLabel* label;
        ~Restore()
        {
            label->setVisible(false);
            label->setText(sniWaitingText);
        }
    } restore { PlsWait };
    update_->Clear();
    // Clear may have changed the list, and the old indexes would no longer fit it.
    fillGrid();
}

// The kind goes straight to RunReport: the preview button passes 1 and the print button 2.
void TSNInterface::RunJournal(int kind)
{
    if (CRPEDM == nullptr)
        throw Exception(QStringLiteral("The report module is not available."));
    // Counters 101 and 102 give the formula {ictrans.counter} in [101,102]. The buttons are
    // enabled only once journal_ has entries, and it never shrinks, so the list between the
    // brackets is not empty.
    QStringList counters;
    for (const qint64 counter : journal_)
        counters << QString::number(counter);
    TCRPEDM& reports = *CRPEDM;
    reports.ReportDesignName = ReportDesignName;
    // Folder and name are joined as they stand, so ReportFolder has to end in its own separator.
    reports.Crpe1.ReportName = ReportFolder + ReportDesignName;
    reports.Crpe1.SelectionFormula = QStringLiteral("{ictrans.counter} in [") + counters.join(QLatin1Char(',')) + QLatin1Char(']');
    // The report module is shared, so recipients set for another report must not carry over to
    // this one.
    reports.EmailTo.clear();
    // The file type is passed even when the box is clear; the third argument says whether printing
    // goes to a file.
    reports.RunReport(kind, FileFmt->currentIndex(), PrttoFile->isChecked(), true);
}
