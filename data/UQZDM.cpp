/*
 * Opens the company's data and brings it into working order. The constructor's sequence matters:
 * connection and folder layout, table names and handlers, repair of blank keys and lagging
 * counters, the control settings, owed work-order costs, and last the hand-off to special
 * processing. The launcher and the sync command updater are called during that run, so they must
 * be set before the module is made. The repair and the settings load open each table for one step
 * and close it again, while the connection stays open until the destructor.
 */
#include "data/UQZDM.h"

#include <QFile>

#include "data/ControlSettings.h"
#include "data/FolderSettings.h"
#include "data/ImportedLines.h"
#include "data/LockHandler.h"
#include "data/MoneyFormat.h"
#include "data/ProgramVersion.h"
#include "data/host/OwedServiceQuantities.h"
#include "data/host/OwedWorkOrderCosts.h"
#include "platform/core/Errors.h"
#include "platform/core/TextLines.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/ui/DialogService.h"
#include "platform/settings/Paths.h"
#include "tables/DataFolderFiles.h"

std::unique_ptr<TQZDM> QZDM;

namespace {

// Either callback may stay unset; the code tests it before calling it.
SpecialProcessingLauncher specialProcessingLauncher;
SMSyncCommandUpdater smSyncCommandUpdater;

// Opens a table for one step and closes it again however the step ends, so
// that the repair leaves every table it touched closed.
class OpenForStep final {
public:
    // When Open throws, the object was never completed and its destructor does not run, so a
    // failed open is not followed by a Close.
    explicit OpenForStep(TDataSet& table)
        : table_(table)
    {
        table_.Open();
    }
    ~OpenForStep() { table_.Close(); }
    OpenForStep(const OpenForStep&) = delete;
    OpenForStep& operator=(const OpenForStep&) = delete;

private:
    TDataSet& table_;
};

// Raises a line counter of a one-record control table past lineNumber, the
// highest line on file, when it is not past it already: a counter of the
// next free number to lineNumber + 1, one of the last number given
// (POCTRL's) to lineNumber. A counter in step with its lines is not
// written, so opening the company draws no number.
void RaiseCounter(
    TtbTable& control, const QString& counter, qint64 lineNumber, TransactionCounter::Holds holds)
{
    // With 41 as the highest line, a next-free counter must stand at 42 or more and a last-given
    // one at 41 or more; a stored 50 is left alone in both cases.
    const qint64 past = holds == TransactionCounter::Holds::NextFree ? lineNumber + 1 : lineNumber;
    const OpenForStep open(control);
    control.First();
    if (control.FieldByName(counter).AsLargeInt() >= past)
        return;
    // With no record on file yet, Edit starts a new one, the case TransactionCounter::claimFirst
    // also provides for.
    control.Edit();
    control.FieldByName(counter).SetAsInteger(past);
    control.Post();
}

// Callers work out condition before the call, also on a table that an earlier delete has just
// emptied. A field read there may well count as blank, so the IsEmpty test is what prevents a
// delete without a record.
void DeleteCurrentWhen(TDataSet& table, bool condition)
{
    if (condition && !table.IsEmpty())
        table.Delete();
}

// Takes the text as AsString gives it; TrimmedEmpty also counts a key of spaces as blank.
bool StoredEmpty(TDataSet& table, const char* field)
{
    return table.FieldByName(QLatin1String(field)).AsString().isEmpty();
}

bool TrimmedEmpty(TDataSet& table, const char* field)
{
    return table.FieldByName(QLatin1String(field)).AsString().trimmed().isEmpty();
}

// A negative number counts as unnumbered, like 0.
bool NotPositive(TDataSet& table, const char* field)
{
    return table.FieldByName(QLatin1String(field)).AsLargeInt() <= 0;
}

}

void SetSpecialProcessingLauncher(SpecialProcessingLauncher launcher)
{
    specialProcessingLauncher = std::move(launcher);
}

void SetSMSyncCommandUpdater(SMSyncCommandUpdater updater) { smSyncCommandUpdater = std::move(updater); }

// The number of lines in sp.ver tells how far special processing came. No file gives step 1, an
// empty file or one line step 2, three lines step 4 and five lines step 6; six lines or more mean
// that nothing is pending.
std::optional<int> PendingSpecialProcessingStep(const QString& dataFolder)
{
    const QString path = Paths::FindCaseInsensitive(Paths::JoinPath(dataFolder, QStringLiteral("sp.ver")));
    // QFile::exists follows a link and reports a dangling one as not there. The link test sends
    // that case on to the read, where a failure is thrown, instead of taking the folder for one
    // that never began.
    if (!QFile::exists(path) && !IsSymbolicLink(path))
        return 1;
    QByteArray content;
    if (const QString failure = ReadFileWhole(path, content); !failure.isEmpty())
        throw Exception(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + failure);
    const auto lines = int(SplitTextLines(QString::fromUtf8(content)).size());
    if (lines >= 6)
        return std::nullopt;
    return std::max(lines, 1) + 1;
}

TQZDM::TQZDM()
{
    KQDATA.DatabaseName = QStringLiteral("KQData");
    KQDATA.SetAliasName(QStringLiteral("QZData"));
    // Every posting, and every write outside one, goes to the data folder
    // the program opened: once a restore or an upgrade has put it aside it
    // is no longer the company's, and nothing is written to it.
    KQDATA.SetWriteCheck([] {
        if (const QString refusal = DataFolderReplacedRefusal(); !refusal.isEmpty()) {
            dialogs().error(refusal);
            // The user has just seen the reason, so the write is ended with an EAbort that carries
            // no message.
            throw EAbort();
        }
    });
    InstallMoneyDisplayRule();
    WaitForBusyStores(KQDATA);
    // A folder of an earlier layout gets the files of owed work-order costs,
    // service quantities and lines imports took, and the keys its own files
    // gained since, through the module's own connection to the folder.
    KQDATA.Open();
    // Done before the table components are set up, since they may need the files and keys this
    // step adds.
    tables::updateDataFolderLayout(KQDATA);
    // Names come before handlers: PrepareFields in SetUpHandlers has to know which file each table
    // stands for.
    SetUpTables();
    SetUpHandlers();

    // An interrupted run must not stop the program from starting: the repair
    // and the settings load end quietly at their first failure and the
    // settings keep their previous values.
    try {
        // Both calls share one try block, so a repair that fails skips the settings load as well.
        RepairKeysAndCounters();
        LoadControlSettings();
        LockRetryCount = 0;
    } catch (const Exception&) {
    }
    // Costs a program that died after its posting's commit still owed.
    try {
        // Has a try block of its own, so it runs even when the repair failed, and its failure is
        // shown without ending the start.
        SettleOwedWorkOrderCostsOrThrow(KQDATA);
    } catch (const Exception& failure) {
        dialogs().error(failure.message());
    }
    // Comes last, so that the launcher receives a module whose tables, handlers and settings have
    // been through all the steps above.
    SpecialProcessingHandOff();
}

TQZDM::~TQZDM()
{
    // The tables are closed before the connection they read through.
    for (TtbTable* table : { &POH, &sysdesc, &POAuth, &Retentions, &Locations, &POCtl, &SupplierItems, &UOM,
             &Currency, &CurrRateType, &currrates, &Control, &ICContract, &StdText, &Pricelists, &Items,
             &ICCat, &APVShipto, &ItemLocations, &DelCond, &Addons, &terms, &ICPrices, &jobpricelist })
        table->Close();
    KQDATA.Close();
}

void TQZDM::SetUpTables()
{
    // Some files have two components, such as ICCat and ubICCat on icclass or UOM and UOM2 on
    // unitsofm. Each keeps its own position and order, so the master links set below move ICCat
    // and UOM but leave ubICCat and UOM2 where they are.
    const std::pair<TtbTable*, const char*> names[] = {
        { &POCtl, "poctrl" },
        { &POH, "poheader" },
        { &sysdesc, "sysdesc" },
        { &POAuth, "POAuth" },
        { &Retentions, "PORetRule" },
        { &Locations, "Location" },
        { &Currency, "mccurr" },
        { &CurrRateType, "mcratety" },
        { &currrates, "mccurrrt" },
        { &Control, "control" },
        { &ICContract, "ICContract" },
        { &SupplierItems, "icsuppitms" },
        { &StdText, "arinvstd" },
        { &UOM, "unitsofm" },
        { &Items, "ItmMastr" },
        { &ICCat, "icclass" },
        { &ubICCat, "icclass" },
        { &APVShipto, "apvshipto" },
        { &ItemLocations, "itemlocs" },
        { &DelCond, "recdelcond" },
        { &Addons, "AddChg" },
        { &terms, "arterms" },
        { &Pricelists, "icpricecode" },
        { &ICPrices, "icpricelist" },
        { &jobpricelist, "icjobpricing" },
        { &icItmset, "icitmset" },
        { &icvtrans, "icvtrans" },
        { &PODUser1, "poduser1" },
        { &PODUser2, "poduser2" },
        { &recuser1, "recuser1" },
        { &recuser2, "recuser2" },
        { &PoMail, "poemail" },
        { &PODetail, "podetail" },
        { &rectrans, "rectrans" },
        { &recaddon, "recaddchg" },
        { &recheader, "recheader" },
        { &APCtl, "apctl" },
        { &apintrans, "apintrans" },
        { &apinaddon, "apinaddchg" },
        { &UOM2, "unitsofm" },
        { &RecDetail, "recdetail" },
        { &podetnt, "podetnt" },
        { &podtatch, "podtatch" },
        { &pohatch, "pohatch" },
        { &pofob, "pofob" },
        { &poshpvia, "poshpvia" },
        { &povdnt, "povardnt" },
        { &povatch, "povatch" },
        { &povdatch, "povdatch" },
        { &racodes, "racode" },
        { &radatch, "radatch" },
        { &radnote, "radnote" },
        { &rahatch, "rahatch" },
        { &Stduom, "uom" },
        { &itematch, "itematch" },
        { &icclassdisc, "icclassdisc" },
        { &HISTPOH, "HistPOH" },
    };
    for (const auto& [table, name] : names)
        table->SetTableName(QLatin1String(name));

    // Read-only at the component, so an edit through one of these three is refused whichever
    // screen tries it.
    for (TtbTable* table : { &POAuth, &Retentions, &StdText })
        table->SetReadOnly(true);
    // An index name is written with its key number and the fields joined by a plus, unlike the
    // semicolon lists that SetIndexFieldNames takes.
    ICContract.SetIndexName(QStringLiteral(" 0 - itemcode+location+supplier"));
    UOM.SetIndexName(QStringLiteral(" 0 - itemcode+alternativeuom"));
    // Makes UOM a detail of Items: it shows only the units of the item Items is on. The link works
    // on itemcode, the leading field of the index chosen above, so the two must be changed
    // together.
    UOM.SetMasterSource(&dsItems);
    UOM.SetMasterFields(QStringLiteral("itemcode"));
    ICCat.SetIndexName(QStringLiteral(" 0 - class"));
    // ICCat follows Items in the same way, by class, and so stands on the class record of the
    // current item.
    ICCat.SetMasterSource(&dsItems);
    ICCat.SetMasterFields(QStringLiteral("class"));
    APVShipto.SetIndexName(QStringLiteral(" 0 - vendorid+shiptocode"));
    DelCond.SetIndexName(QStringLiteral(" 1 - description"));
    PODetail.SetIndexName(QStringLiteral(" 0 - polineno"));
    // StockAcct is not stored with the item: the item's class is looked up in ICCat, and the
    // stockaccount found there is the value, in a text field of 25 characters.
    Items.AddLookupField(QStringLiteral("StockAcct"), TFieldType::ftString, 25, &ICCat,
        QStringLiteral("class"), QStringLiteral("class"), QStringLiteral("stockaccount"));
}

void TQZDM::SetUpHandlers()
{
    // Single fields of Stduom and Control get handlers below, and their field objects must exist
    // by then; PrepareFields makes them with the table still closed.
    for (TtbTable* table : { &POCtl, &Control, &APCtl, &Stduom })
        table->PrepareFields();

    Control.OnNewRecord = [this](TDataSet& dataSet) { ControlNewRecord(dataSet); };
    POCtl.OnNewRecord
        = [](TDataSet& dataSet) { dataSet.FieldByName(QStringLiteral("ponextno")).SetAsInteger(1); };
    // Every numbering step holds a control record only for a moment: one held
    // elsewhere is tried again rather than failing the step.
    for (TtbTable* table : { &POCtl, &Control, &APCtl }) {
        table->OnEditError = LockedRecordHandler(QStringLiteral("control file"), false, true);
        table->OnPostError = LockedRecordHandler(QStringLiteral("control file"), false, false);
        // A post that went through clears the retry count, so that waits already overcome do not
        // count against the next held record.
        table->AfterPost = [](TDataSet&) { LockRetryCount = 0; };
    }
    // A repeated unit is dropped after its message; any other failure reaches
    // the caller rather than vanishing with the user's record.
    Stduom.OnPostError = [](TDataSet& dataSet, const EDatabaseError& error, TDataAction& action) {
        if (error.status() != BtrieveStatus::DuplicateKey)
            return;
        dialogs().error(QStringLiteral("Duplicate unit of measure."));
        // The record leaves edit before the post is ended, so the repeated unit is not posted
        // again by a later step. daAbort then ends it quietly, the message having been shown.
        dataSet.Cancel();
        action = TDataAction::daAbort;
    };

    Stduom.FieldByName(QStringLiteral("unit")).OnValidate = [](TField& field) {
        TField& conversion = field.DataSet().FieldByName(QStringLiteral("defconversion"));
        // A factor of 0 becomes 1 as soon as the unit is entered, which passes the rule below; a
        // factor already set is kept.
        if (conversion.AsFloat() == 0)
            conversion.SetAsFloat(1);
    };
    Stduom.FieldByName(QStringLiteral("defconversion")).OnValidate = [](TField& field) {
        if (field.AsFloat() == 0)
            throw Exception(QStringLiteral("Default conversion factor cannot be zero."));
    };
    Control.FieldByName(QStringLiteral("defaultlocation")).OnValidate
        = [this](TField& field) { ControldefaultlocationValidate(field); };
}

void TQZDM::ControlNewRecord(TDataSet& dataSet)
{
    dataSet.FieldByName(QStringLiteral("nextreceiptno")).SetAsInteger(1);
    dataSet.FieldByName(QStringLiteral("nextrequisitionno")).SetAsInteger(1);
    dataSet.FieldByName(QStringLiteral("databaseformat")).SetAsString(ProgramVersion());
}

void TQZDM::ControldefaultlocationValidate(TField& field)
{
    const QString location = field.AsString();
    // An empty value is accepted: it means no default location.
    if (location.isEmpty())
        return;
    // Remembered so that a screen which already has Locations open does not find it closed
    // afterwards.
    const bool wasOpen = Locations.Active();
    if (!wasOpen)
        Locations.Open();
    // A hit moves Locations to the record found, so a table that was open before may stand on
    // another record after this check.
    const bool found = Locations.Locate(QStringLiteral("location"), location, loCaseInsensitive);
    // Comes before the throw below, which would otherwise leave the table open.
    if (!wasOpen)
        Locations.Close();
    if (!found)
        throw Exception(QStringLiteral("You have entered an invalid stock location.\r")
            + QStringLiteral("Please choose a valid location from the drop down list"));
}

// Takes the files one after another, each in a block whose OpenForStep closes it. Blank text keys
// and line numbers of 0 sort to the front, so choosing an index on the field and going to First
// brings one up if it is there. Counters are raised because one that lags behind its lines would
// hand out numbers already on file. A failure in one block skips all blocks after it, since the
// exception is caught only in the constructor.
void TQZDM::RepairKeysAndCounters()
{
    // Each step looks at the first and the last record in key order only:
    // an interrupted run leaves at most one blank key or unnumbered line at
    // either end, and a full scan of the line files would slow every start.
    {
        const OpenForStep open(PODetail);
        if (!PODetail.IsEmpty()) {
            PODetail.SetIndexFieldNames(QStringLiteral("POLineNo"));
            // In line number order the last record has the highest number. With lines up to 120, a
            // ponextlineno below 120 is set to 120 and not to 121: despite its name the field
            // holds the last number given.
            PODetail.Last();
            RaiseCounter(POCtl, QStringLiteral("ponextlineno"),
                PODetail.FieldByName(QStringLiteral("polineno")).AsLargeInt(),
                TransactionCounter::Holds::LastGiven);
            PODetail.SetIndexFieldNames(QStringLiteral("PONumber"));
            PODetail.First();
            DeleteCurrentWhen(PODetail, StoredEmpty(PODetail, "ponumber"));
            PODetail.SetIndexFieldNames(QStringLiteral("POLineNo"));
            // Positions anew, because the index has changed and the delete above may have removed
            // a record.
            PODetail.First();
            DeleteCurrentWhen(PODetail, NotPositive(PODetail, "polineno"));
            // The deletes may have emptied the file by now; DeleteCurrentWhen then does nothing.
            PODetail.Last();
            DeleteCurrentWhen(PODetail, NotPositive(PODetail, "polineno"));
        }
    }
    {
        const OpenForStep open(rectrans);
        if (!rectrans.IsEmpty()) {
            rectrans.SetIndexFieldNames(QStringLiteral("recnumber"));
            rectrans.First();
            DeleteCurrentWhen(rectrans, StoredEmpty(rectrans, "recnumber"));
            // Unlike the order lines, these are cleaned before the counter is raised, so an
            // unnumbered line has no part in the figure.
            rectrans.SetIndexFieldNames(QStringLiteral("ReceiptLineNo"));
            rectrans.First();
            DeleteCurrentWhen(rectrans, NotPositive(rectrans, "receiptlineno"));
            rectrans.Last();
            DeleteCurrentWhen(rectrans, NotPositive(rectrans, "receiptlineno"));
            // Tested again, as the deletes may have removed the only record. With 57 as the
            // highest line, a nextreclineno below 58 is set to 58, since it holds the next free
            // number.
            if (!rectrans.IsEmpty())
                RaiseCounter(APCtl, QStringLiteral("nextreclineno"),
                    rectrans.FieldByName(QStringLiteral("receiptlineno")).AsLargeInt(),
                    TransactionCounter::Holds::NextFree);
        }
    }
    {
        const OpenForStep open(POH);
        POH.First();
        // The && keeps the field from being read when the file is empty.
        DeleteCurrentWhen(POH, !POH.IsEmpty() && TrimmedEmpty(POH, "ponumber"));
    }
    {
        const OpenForStep open(recaddon);
        recaddon.SetIndexFieldNames(QStringLiteral("ReceiptNo"));
        if (!recaddon.IsEmpty()) {
            recaddon.First();
            DeleteCurrentWhen(recaddon, StoredEmpty(recaddon, "receiptno"));
            recaddon.SetIndexFieldNames(QStringLiteral("LineNo"));
            recaddon.First();
            DeleteCurrentWhen(recaddon, NotPositive(recaddon, "lineno"));
            // Here the last record only supplies the highest number and is not itself tested for
            // deletion.
            recaddon.Last();
            if (!recaddon.IsEmpty())
                RaiseCounter(APCtl, QStringLiteral("nextrecaddonlineno"),
                    recaddon.FieldByName(QStringLiteral("lineno")).AsLargeInt(),
                    TransactionCounter::Holds::NextFree);
        }
    }
    {
        const OpenForStep open(apintrans);
        // invoiceno leads this key, so a blank invoice number comes first.
        apintrans.SetIndexFieldNames(QStringLiteral("invoiceno;supplier"));
        if (!apintrans.IsEmpty()) {
            apintrans.First();
            DeleteCurrentWhen(apintrans, TrimmedEmpty(apintrans, "invoiceno"));
            // Tests whichever record the table is on after the delete above, as the argument is
            // worked out only at this call.
            DeleteCurrentWhen(apintrans, TrimmedEmpty(apintrans, "supplier"));
            apintrans.SetIndexFieldNames(QStringLiteral("invoicelineno"));
            apintrans.First();
            DeleteCurrentWhen(apintrans, NotPositive(apintrans, "invoicelineno"));
            apintrans.Last();
            if (!apintrans.IsEmpty())
                RaiseCounter(APCtl, QStringLiteral("nextinvlineno"),
                    apintrans.FieldByName(QStringLiteral("invoicelineno")).AsLargeInt(),
                    TransactionCounter::Holds::NextFree);
        }
    }
    {
        const OpenForStep open(apinaddon);
        if (!apinaddon.IsEmpty()) {
            // supplier leads this key, so here it is a blank supplier that comes first; otherwise
            // the steps are those for apintrans.
            apinaddon.SetIndexFieldNames(QStringLiteral("supplier;invoiceno"));
            apinaddon.First();
            DeleteCurrentWhen(apinaddon, TrimmedEmpty(apinaddon, "invoiceno"));
            DeleteCurrentWhen(apinaddon, TrimmedEmpty(apinaddon, "supplier"));
            apinaddon.SetIndexFieldNames(QStringLiteral("lineno"));
            apinaddon.First();
            DeleteCurrentWhen(apinaddon, NotPositive(apinaddon, "lineno"));
            // These lines have a counter of their own, nextaddonlineno, while those of recaddon
            // use nextrecaddonlineno, so the two numberings run apart.
            apinaddon.Last();
            if (!apinaddon.IsEmpty())
                RaiseCounter(APCtl, QStringLiteral("nextaddonlineno"),
                    apinaddon.FieldByName(QStringLiteral("lineno")).AsLargeInt(),
                    TransactionCounter::Holds::NextFree);
        }
    }
    {
        const OpenForStep open(recheader);
        recheader.First();
        DeleteCurrentWhen(recheader, !recheader.IsEmpty() && StoredEmpty(recheader, "recnumber"));
    }
}

// Copies fields from the first record of three files into the program's global settings. Each
// value is assigned as it is read, so a failure part of the way leaves the earlier settings new
// and the later ones as they were.
void TQZDM::LoadControlSettings()
{
    {
        const OpenForStep open(Control);
        Control.First();
        CtlDefaultTaxGroup = Control.FieldByName(QStringLiteral("defaulttaxgrp")).AsString();
        CtlDefaultLocation = Control.FieldByName(QStringLiteral("defaultlocation")).AsString();
        ReportServerName = Control.FieldByName(QStringLiteral("reportslocation")).AsString();
        CtlRXDSN = Control.FieldByName(QStringLiteral("rxdsn")).AsString();
        CtlRXDefaultLoc = Control.FieldByName(QStringLiteral("rxdefaultloc")).AsString();
        // Built from HostSystemFolder and not from the record, so that global must be filled
        // before this runs.
        ReportFolder = Paths::NativePath(HostSystemFolder + QStringLiteral("\\Report\\"));
        FaxPrinterName = Control.FieldByName(QStringLiteral("faxname")).AsString();
        UseEstOverrun = Control.FieldByName(QStringLiteral("useestoverun")).AsBoolean();
        // While no UserID is set, UseAdvancedApproval keeps the value it had.
        if (!UserID.isEmpty())
            UseAdvancedApproval = Control.FieldByName(QStringLiteral("useextapprval")).AsBoolean();
        UseRichText = Control.FieldByName(QStringLiteral("usertf")).AsBoolean();
        if (smSyncCommandUpdater)
            smSyncCommandUpdater(Control.FieldByName(QStringLiteral("syncsm")).AsBoolean());
    }
    {
        const OpenForStep open(POCtl);
        POCtl.First();
        const bool anyTypeInUse = POCtl.FieldByName(QStringLiteral("usepo1")).AsBoolean()
            || POCtl.FieldByName(QStringLiteral("usepo2")).AsBoolean()
            || POCtl.FieldByName(QStringLiteral("usepo3")).AsBoolean()
            || POCtl.FieldByName(QStringLiteral("usepo4")).AsBoolean();
        // At least one of the four types has to be in use. When none is, the first is switched on
        // and stored, so opening the company can write to POCTRL here; a failure of that write
        // also skips the settings below.
        if (!anyTypeInUse) {
            POCtl.Edit();
            POCtl.FieldByName(QStringLiteral("usepo1")).SetAsBoolean(true);
            POCtl.Post();
        }
        // The field for the first type carries no number; those for the other three do.
        POAssignMethod1 = POCtl.FieldByName(QStringLiteral("poassignmeth")).AsString();
        POAssignMethod2 = POCtl.FieldByName(QStringLiteral("po2assignmeth")).AsString();
        POAssignMethod3 = POCtl.FieldByName(QStringLiteral("po3assignmeth")).AsString();
        POAssignMethod4 = POCtl.FieldByName(QStringLiteral("po4assignmeth")).AsString();
        JobIncLength = POCtl.FieldByName(QStringLiteral("jobinclength")).AsString();
        EstOverrunWarn = POCtl.FieldByName(QStringLiteral("estovrwarn")).AsBoolean();
    }
    {
        const OpenForStep open(sysdesc);
        sysdesc.First();
        InsuranceType1 = sysdesc.FieldByName(QStringLiteral("instype1")).AsString();
        InsuranceType2 = sysdesc.FieldByName(QStringLiteral("instype2")).AsString();
        InsuranceType3 = sysdesc.FieldByName(QStringLiteral("instype3")).AsString();
        InsuranceType4 = sysdesc.FieldByName(QStringLiteral("instype4")).AsString();
    }
}

void TQZDM::SpecialProcessingHandOff()
{
    // A failed hand-off must not keep the company data closed: the user is
    // told, and special processing offers itself again at the next start.
    try {
        // Inside the try block because an sp.ver that cannot be read throws, and that too must
        // only lead to the message below.
        const std::optional<int> step = PendingSpecialProcessingStep(DataFolder);
        // Nothing starts when no step is pending or no launcher was set. The module passes itself,
        // because its constructor is still running and the global QZDM cannot be relied on yet.
        if (step && specialProcessingLauncher)
            specialProcessingLauncher(*this, *step);
    } catch (const Exception& failure) {
        dialogs().error(QStringLiteral("Special processing was skipped: ") + failure.message());
    }
}
