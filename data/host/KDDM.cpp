/*
 * Builds the bridge in one pass of the constructor and takes it down in the destructor. The host
 * library supplies folders, formats and rights; the ledger databases, the session and those
 * folders then go into the ledger modules, whose tables supply the control values. The bridge owns
 * each module through a unique_ptr and publishes the ledger modules through plain global pointers,
 * which are cleared before the modules go. A failure that ends the start sets ending_, and the
 * constructor then skips the control values and the code masks.
 */
#include "data/host/KDDM.h"

#include "data/host/HostBridgeSteps.h"
#include "data/host/KQDll.h"
#include "data/host/KQGlobals.h"
#include "data/host/UEMDATA.h"
#include "data/host/UKQABDM.h"
#include "data/host/UKQAPDM.h"
#include "data/host/UKQBLDM.h"
#include "data/host/UKQEQDM.h"
#include "data/host/UKQGLDM.h"
#include "data/host/UKQJCDM.h"
#include "data/host/UKQSMDM.h"
#include "data/host/UKQTXDM.h"
#include "host/VendorSession.h"
#include "platform/core/Errors.h"
#include "platform/settings/Paths.h"

// Set as the constructor's last step: while the steps run it is null or still names an earlier
// bridge.
TKQ* KQ = nullptr;

namespace {

// Each code serves as database name, alias name and map key. Keep them in upper case, since
// Database() looks codes up in upper case.
const char* const LedgerCodes[] = {"GLM", "JCM", "APM", "TXM", "EQM", "EQS", "BLI", "BLS", "ABM", "SMD"};

} // namespace

TKQ::TKQ(HostBridgeSetup setup, std::unique_ptr<VendorSession> session)
    : setup_(std::move(setup))
    , session_(std::move(session))
{
    session_->BeginSession(setup_.vendorApplicationId);
    host_ = std::make_unique<HostLibrary>(setup_.hostLibraryPath);
    StartHostLibrary();
    WriteLedgerAliases(*host_, setup_.companyFolder);
    // Must come before CreateLedgerModules, which gets its databases through Database() and would
    // throw on a missing one.
    CreateLedgerDatabases();
    CreateWorkOrderModule();
    CreateLedgerModules();
    // A start that is ending has said why once: the steps that would fail
    // again for the same reason are not run.
    if (!ending_)
        ReadControlValues();
    // Asked again because ReadControlValues may itself have ended the start.
    if (!ending_)
        BuildCodeMasks();
    KQ = this;
}

// Returns to its caller instead of throwing, so the step that called it runs on. After a failed
// company read, for example, the formats and folders are still read and the modules still created.
void TKQ::EndStart(const QString& message)
{
    setup_.showError(message);
    setup_.requestEnd();
    ending_ = true;
}

TKQ::~TKQ()
{
    // A newer bridge may already have taken over the globals when this one goes, so each is
    // cleared only if it still points here.
    if (KQ == this) {
        KQ = nullptr;
        // The owed read captures this bridge and would use its payables module after that is gone,
        // so it is dropped.
        ReadPayablesTaxControlOnFirstUse({});
    }
    if (KQJCDM == jobCost_.get())
        KQJCDM = nullptr;
    if (KQEQDM == equipment_.get())
        KQEQDM = nullptr;
    if (KQBLDM == billing_.get())
        KQBLDM = nullptr;
    if (KQSMDM == serviceManagement_.get())
        KQSMDM = nullptr;
    if (KQGLDM == generalLedger_.get())
        KQGLDM = nullptr;
    if (KQAPDM == payables_.get())
        KQAPDM = nullptr;
    if (KQTXDM == tax_.get())
        KQTXDM = nullptr;
    if (KQABDM == addressBook_.get())
        KQABDM = nullptr;
    // The modules go while the databases and the session they were handed still exist, as those
    // members are destroyed after this body. The payables module goes before the address book,
    // which it holds from its creation.
    jobCost_.reset();
    equipment_.reset();
    generalLedger_.reset();
    payables_.reset();
    tax_.reset();
    billing_.reset();
    serviceManagement_.reset();
    addressBook_.reset();
    workOrders_.reset();
}

TtbDatabase& TKQ::Database(const QString& code)
{
    // The code may come in any letter case: "jcm" finds JCM.
    const auto found = databases_.find(code.toUpper());
    if (found == databases_.end())
        throw Exception(QStringLiteral("No host ledger database ") + code + QLatin1Char('.'));
    return *found->second;
}

QString TKQ::companyFolderRefusal(bool forWriting) const
{
    // Without a company folder the data root is the folder checked. The result starts with a line
    // break, so callers append it directly to their message.
    const QString folder = setup_.companyFolder.isEmpty() ? setup_.dataRoot : setup_.companyFolder;
    const QString refusal = Paths::FolderRefusal(folder, forWriting);
    return refusal.isEmpty() ? QString() : QStringLiteral("\n") + folder + QStringLiteral("\n") + refusal;
}

void TKQ::StartHostLibrary()
{
    // A refusal is only shown here; the company read below decides whether the start ends.
    if (!host_->InitHostLibrary(setup_.dataRoot, setup_.hostUserId, setup_.userCredential))
        setup_.showError(
            QStringLiteral("Could not retrieve Company details from KQMain") + companyFolderRefusal(false));
    HostCompanyDetails company;
    if (host_->ReadHostCompany(company)) {
        CompanyName = company.name;
        CompanyAddress1 = company.address1;
        CompanyAddress2 = company.address2;
        CompanyCity = company.city;
        CompanyState = company.state;
        CompanyZip = company.zip;
        CompanyPhone = company.phone;
    } else {
        EndStart(QStringLiteral("Could not open the application. Please check your network settings and "
                                "accounting file security settings.")
            + companyFolderRefusal(false));
    }
    HostCodeFormat = ReadHostCodeFormats(*host_);
    PrintFileFolder = LedgerBaseFolder(*host_, QStringLiteral("PRN"), setup_.companyFolder);
    ExportFileFolder = LedgerBaseFolder(*host_, QStringLiteral("TXT"), setup_.companyFolder);
    ReadHostRights(*host_);
}

void TKQ::CreateLedgerDatabases()
{
    // Emptied first because emplace keeps an entry that is already there. No module may hold one
    // of these databases at this point.
    databases_.clear();
    for (const char* code : LedgerCodes) {
        auto database = std::make_unique<TtbDatabase>();
        database->DatabaseName = QString::fromLatin1(code);
        database->SetAliasName(QString::fromLatin1(code));
        databases_.emplace(QString::fromLatin1(code), std::move(database));
    }
}

void TKQ::CreateWorkOrderModule()
{
    workOrders_ = std::make_unique<TEMDATA>();
    try {
        workOrders_->ConnectEMData(setup_.companyFolder);
    } catch (const Exception& e) {
        // A damaged work-order store leaves equipment maintenance off; the
        // rest of the host is still usable.
        EMPresent = false;
        setup_.showError(e.message());
    }
}

void TKQ::CreateLedgerModules()
{
    // This bridge learns the tax control afresh: a read an earlier one still
    // owed is not made.
    ReadPayablesTaxControlOnFirstUse({});
    auto base = [this](const char* code) {
        return LedgerBaseFolder(*host_, QString::fromLatin1(code), setup_.companyFolder);
    };
    jobCost_ = std::make_unique<TKQJCDM>(Database(QStringLiteral("JCM")), *session_, base("JCM"), setup_.showError);
    jobCost_->OperatorId = setup_.userId;
    KQJCDM = jobCost_.get();
    // Equipment spans two ledgers, EQM and EQS, each with its own database and base folder;
    // billing does the same with BLI and BLS.
    equipment_ = std::make_unique<TKQEQDM>(Database(QStringLiteral("EQM")), Database(QStringLiteral("EQS")),
        *session_, base("EQM"), base("EQS"), setup_.showError);
    KQEQDM = equipment_.get();
    generalLedger_ = std::make_unique<TKQGLDM>(Database(QStringLiteral("GLM")), *session_,
        LedgerBaseFolder(*host_, QStringLiteral("GLM"), setup_.companyFolder), setup_.showError);
    KQGLDM = generalLedger_.get();
    // The AP vendor lookups read the address book, so it is created first.
    addressBook_ = std::make_unique<TKQABDM>(Database(QStringLiteral("ABM")), *session_, setup_.companyFolder,
        setup_.showError);
    KQABDM = addressBook_.get();
    payables_ = std::make_unique<TKQAPDM>(Database(QStringLiteral("APM")), *session_, *addressBook_,
        LedgerBaseFolder(*host_, QStringLiteral("APM"), setup_.companyFolder), setup_.showError);
    KQAPDM = payables_.get();
    tax_ = std::make_unique<TKQTXDM>(Database(QStringLiteral("TXM")), *session_,
        LedgerBaseFolder(*host_, QStringLiteral("TXM"), setup_.companyFolder), setup_.showError);
    KQTXDM = tax_.get();
    billing_ = std::make_unique<TKQBLDM>(Database(QStringLiteral("BLI")), Database(QStringLiteral("BLS")),
        *session_, base("BLI"), base("BLS"), setup_.showError);
    KQBLDM = billing_.get();
    serviceManagement_ = std::make_unique<TKQSMDM>(Database(QStringLiteral("SMD")));
    KQSMDM = serviceManagement_.get();
}

// The first prefix of the deepest prefix level the GL format uses.
QString TKQ::firstDeepestPrefix()
{
    const CodeSegmentFormat& gl = HostCodeFormat.glAccount;
    TKQGLDM& glm = *generalLedger_;
    // With length(3) 0 and length(2) 2, GLPB is read by its field PBPRFX. Table and field are
    // picked by the same tests in two places, so a change to one needs the same change in the
    // other.
    TtbTable& prefixes = gl.length(3) != 0 ? glm.GLPC : gl.length(2) != 0 ? glm.GLPB : glm.GLPA;
    const char* field = gl.length(3) != 0 ? "PCPRFX" : gl.length(2) != 0 ? "PBPRFX" : "PAPRFX";
    if (!prefixes.Active())
        prefixes.Open();
    prefixes.First();
    return prefixes.FieldByName(QString::fromLatin1(field)).AsString();
}

void TKQ::ReadControlValues()
{
    // One try covers all the ledgers: the first failure ends the start, and the values after it
    // are not read.
    try {
        if (EQPresent) {
            equipment_->EQUIPMENT.Open();
            // A ledger that is there but holds no equipment counts as absent from here on, so
            // BuildCodeMasks skips its masks.
            EQPresent = !equipment_->EQUIPMENT.IsEmpty();
        }
        if (GLPresent)
            DefaultGLPrefix = firstDeepestPrefix();
        // A company without a general ledger has no GL control to read: that
        // is no reason to refuse the rest of the host.
        if (LedgerDirectoryExists(generalLedger_->HostGLFolder, QStringLiteral("master_GLM"))) {
            TtbTable& glControl = generalLedger_->GLFC;
            glControl.Open();
            SuspenseAccount = glControl.FieldByName(QStringLiteral("SPSACCT")).AsString();
            if (SuspenseAccount.trimmed().isEmpty())
                setup_.showError(QStringLiteral("Suspense Account not set."));
        } else {
            // The global outlives a bridge, so the account of a company opened earlier must not
            // stay in it.
            SuspenseAccount.clear();
        }
        if (JCPresent) {
            TKQJCDM& jc = *jobCost_;
            jc.JOBS1.Open();
            // Lowered when there are no jobs, yet the rest of this block still runs and reads the
            // job control.
            JCPresent = !jc.JOBS1.IsEmpty();
            jc.EXTRAS.Open();
            jc.STDCATEGORIES.Open();
            jc.JOBCONTROL.Open();
            auto flag = [&jc](const char* field) {
                // Only the value 1 counts as set; 0 or 2 reads as false.
                return jc.JOBCONTROL.FieldByName(QString::fromLatin1(field)).AsInteger() == 1;
            };
            // The order fixes the index in JCUnitFlags: PTLUNIT is 0 and PTOUNIT is 5.
            const char* unitFields[] = {"PTLUNIT", "PTMUNIT", "PTEUNIT", "PTSUNIT", "PTBUNIT", "PTOUNIT"};
            for (int i = 0; i < 6; ++i)
                JCUnitFlags[i] = flag(unitFields[i]);
            JCUseRef1 = flag("PUSREF1");
            JCUseRef2 = flag("PUSREF2");
            JCDefaultCostAccount = jc.JOBCONTROL.FieldByName(QStringLiteral("CDCSTAC")).AsString();
            JCAccountSource = jc.JOBCONTROL.FieldByName(QStringLiteral("CGLRETM")).AsInteger();
            JCPrefixAccounts = flag("CGLPRFX");
            jc.JOBCONTROL.Close();
        }
    } catch (const Exception& e) {
        EndStart(accountingTablesRefusal(e));
    }
    // The start does not use the payables' tax control: its ledger is opened
    // by the first window or posting that asks for it.
    ReadPayablesTaxControlOnFirstUse([this] {
        // Runs after the start, so a failure is thrown to whoever asked for the tax control
        // instead of going through EndStart.
        try {
            TtbTable& control = payables_->APMH2;
            control.Open();
            return PayablesTaxControl { control.FieldByName(QStringLiteral("TAXUSE")).AsInteger(),
                control.FieldByName(QStringLiteral("DFLTTAX")).AsString() };
        } catch (const Exception& e) {
            throw Exception(accountingTablesRefusal(e));
        }
    });
}

QString TKQ::accountingTablesRefusal(const Exception& e) const
{
    // Asks whether the folder can be written, where the messages of the library start ask only
    // about reading.
    return QStringLiteral("Could not open the accounting Tables. Please check your network settings and\n"
                          "accounting file security settings.\n")
        + e.message() + companyFolderRefusal(true);
}

void TKQ::BuildCodeMasks()
{
    ReadHostTerms(*host_);
    // The leading :: picks the free function; without it the name would mean this method.
    CodeMasks = ::BuildCodeMasks(HostCodeFormat);
    try {
        auto mask = [](TtbTable& table, const char* field, const QString& editMask) {
            // The start has opened JOBS1 but not JOBS2 or the cost code tables, so the fields are
            // prepared before one is asked for by name.
            table.PrepareFields();
            table.FieldByName(QString::fromLatin1(field)).SetEditMask(editMask);
        };
        if (JCPresent) {
            TKQJCDM& jc = *jobCost_;
            mask(jc.JOBS1, "JOB", CodeMasks.JobEditMask);
            mask(jc.JOBS2, "JOB", CodeMasks.JobEditMask);
            mask(jc.costcodes, "PHASE", CodeMasks.CostCodeEditMask);
            mask(jc.JCCostcodes, "PHASE", CodeMasks.CostCodeEditMask);
            mask(jc.STDCOSTCODES, "SPHASE", CodeMasks.CostCodeEditMask);
        }
        if (EQPresent) {
            mask(equipment_->EQUIPMENT, "EQUIP", CodeMasks.EquipEditMask);
            // The standard equipment ledger may be missing beside a present one.
            // Its store is opened with its first use, not at start for its
            // mask: the mask is given as the table opens.
            if (LedgerDirectoryExists(equipment_->HostEQSFolder, QStringLiteral("standard_EQS")))
                equipment_->EQSTDCOSTCODES.AfterOpen = [editMask = CodeMasks.EqCostCodeEditMask](TDataSet& set) {
                    set.FieldByName(QStringLiteral("SCCODE")).SetEditMask(editMask);
                };
        }
    } catch (const Exception& e) {
        EndStart(QStringLiteral("Cannot access network table. ") + e.message() + companyFolderRefusal(true));
    }
}
