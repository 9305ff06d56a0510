/*
 * Holds what the bridge learns about the host in plain globals that start empty, zero or false.
 * The payables' tax control sits behind functions instead, because reading it may still be owed:
 * ReadPayablesTaxControlOnFirstUse stores the read, and the first getter or setter called settles
 * it.
 */
#include "data/host/KQGlobals.h"

QString CompanyName;
QString CompanyAddress1;
QString CompanyAddress2;
QString CompanyCity;
QString CompanyState;
QString CompanyZip;
QString CompanyPhone;

bool MayAddVendors = false;
bool MayEnterAPInvoices = false;
bool MayAddJobs = false;
bool MayAddExtras = false;
bool MayAddCostCodes = false;

bool JCPresent = false;
bool EQPresent = false;
bool GLPresent = false;
bool BillingPresent = false;
bool SMPresent = false;
bool EMPresent = false;
bool ExtrasInUse = false;
bool StdCategoriesExist = false;
bool APLedgerMissing = false;
bool GLLedgerMissing = false;
bool BillingWriteActive = false;

bool JCUnitFlags[6] = {};
bool JCUseRef1 = false;
bool JCUseRef2 = false;
QString JCDefaultCostAccount;
int JCAccountSource = 0;
bool JCPrefixAccounts = false;
QString SuspenseAccount;
QString DefaultGLPrefix;

QString PrintFileFolder;
QString ExportFileFolder;

HostCodeFormats HostCodeFormat;
HostCodeMasks CodeMasks;

QString JobTerm;
QString ExtraTerm;
QString CostCodeTerm;
QString CategoryTerm;
QString EquipmentTerm;
QString EqCostCodeTerm;
QString ChangeOrderTerm;
QString JCMiscLabel1;
QString JCMiscLabel2;
QString JCMiscLabel3;
QString JCMiscLabel4;
QStringList VendorTypeNames;
QStringList CostCodeSegmentNames;

namespace {

struct TaxControlState {
    bool inUse = false;
    int apTaxUse = 0;
    QString defaultGroup;
    std::function<PayablesTaxControl()> owedRead;
};

TaxControlState& taxControl()
{
    static TaxControlState state;
    return state;
}

// The owed read is taken out while it runs, so a table it opens that asks for
// the control again does not read it twice; it is owed again if it fails.
TaxControlState& readTaxControl()
{
    TaxControlState& state = taxControl();
    if (!state.owedRead)
        return state;
    const std::function<PayablesTaxControl()> read = std::move(state.owedRead);
    // A moved-from std::function has no guaranteed state, and the test above relies on it being
    // empty.
    state.owedRead = nullptr;
    // With tax not in use the owed read is dropped unrun, and the stored values stay as they are.
    if (state.inUse) {
        try {
            const PayablesTaxControl control = read();
            state.apTaxUse = control.taxUse;
            // A tax use of 1 turns tax off; 0 or 2 leaves it on.
            state.inUse = control.taxUse != 1;
            state.defaultGroup = control.defaultGroup;
        } catch (...) {
            state.owedRead = read;
            throw;
        }
    }
    return state;
}

} // namespace

bool TaxInUse()
{
    return readTaxControl().inUse;
}

int APTaxUse()
{
    return readTaxControl().apTaxUse;
}

const QString& APDefaultTaxGroup()
{
    return readTaxControl().defaultGroup;
}

void SetTaxInUse(bool inUse)
{
    // The owed read is settled first, so it cannot later overwrite the value set here.
    readTaxControl().inUse = inUse;
}

void SetAPTaxUse(int taxUse)
{
    readTaxControl().apTaxUse = taxUse;
}

void ReadPayablesTaxControlOnFirstUse(std::function<PayablesTaxControl()> read)
{
    // An empty function cancels an owed read but leaves the values already stored.
    taxControl().owedRead = std::move(read);
}
