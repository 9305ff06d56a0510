/*
 * Copies what the host library reports into the bridge's own settings. ReadHostRights and
 * ReadHostTerms fill global values, ReadHostCodeFormats returns its findings to the caller, and
 * WriteLedgerAliases records where each ledger's data folder lies. The section numbers tie the
 * steps together: a section such as 16 supplies the wording, the upper-case rule and the segment
 * lengths of the same code.
 */
#include "data/host/HostBridgeSteps.h"

#include <QDir>
#include <QFileInfo>

#include "data/host/KQDll.h"
#include "data/host/KQGlobals.h"
#include "platform/db/Alias.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/settings/Paths.h"

namespace {

// Segments are numbered from 1. A firstReplacement of 0 leaves the first segment as the host
// reports it; a key width above 0 has it normalised to that width.
CodeSegmentFormat readSegments(HostLibrary& host, int section, int count, int firstReplacement)
{
    CodeSegmentFormat format;
    for (int item = 1; item <= count; ++item) {
        const HostSectionRecord segment = host.HostSectionItemOf(section, item);
        format.lengths << segment.segmentLength;
        format.separators << segment.separator;
    }
    if (firstReplacement > 0)
        normaliseFirstSegment(format, firstReplacement);
    return format;
}

// Item 0 is the record of the section itself, while items from 1 on are its segments.
bool upper(HostLibrary& host, int section) { return host.HostSectionItemOf(section, 0).upperCase; }

QString orDefault(const QString& text, const QString& fallback) { return text.isEmpty() ? fallback : text; }

} // namespace

void ReadHostRights(HostLibrary& host)
{
    MayAddVendors = host.OptionAllowed(QStringLiteral("AP"), 4100);
    MayEnterAPInvoices = host.OptionAllowed(QStringLiteral("AP"), 3020);
    MayAddJobs = host.OptionAllowed(QStringLiteral("JC"), 4010);
    MayAddExtras = host.OptionAllowed(QStringLiteral("JC"), 4020);
    MayAddCostCodes = host.OptionAllowed(QStringLiteral("JC"), 4030);
}

HostCodeFormats ReadHostCodeFormats(HostLibrary& host)
{
    HostCodeFormats f;
    f.vendorUpper = upper(host, 6);
    f.jobUpper = upper(host, 16);
    f.extraUpper = upper(host, 15);
    f.costCodeUpper = upper(host, 18);
    f.categoryUpper = upper(host, 12);
    f.equipmentUpper = upper(host, 69);
    f.eqCostCodeUpper = upper(host, 187);
    f.taxGroupUpper = upper(host, 37);
    // The 0 keeps the first account segment at its reported length, which the prefix arithmetic
    // relies on.
    f.glAccount = readSegments(host, 9, 5, 0);
    // GL separators follow the prefix levels only.
    f.glAccount.separators = f.glAccount.separators.mid(0, 3);
    f.job = readSegments(host, 16, 3, JobKeyWidth);
    f.costCode = readSegments(host, 18, 4, CostCodeKeyWidth);
    f.equipment = readSegments(host, 69, 3, EquipmentKeyWidth);
    f.eqCostCode = readSegments(host, 187, 4, EqCostCodeKeyWidth);
    return f;
}

void ReadHostTerms(HostLibrary& host)
{
    // Entries are found by position, so a text the host leaves empty still takes its place in the
    // list.
    VendorTypeNames = QStringList { host.HostSectionText(50), host.HostSectionText(51),
        host.HostSectionText(52), QStringLiteral("Summary"), host.HostSectionText(500) };
    JobTerm = HostTerm(host.HostSectionText(16), QStringLiteral("Job"));
    ExtraTerm = HostTerm(host.HostSectionText(15), QStringLiteral("extra"));
    CostCodeTerm = HostTerm(host.HostSectionText(18), QStringLiteral("Cost Code"));
    CategoryTerm = HostTerm(host.HostSectionText(12), QStringLiteral("category"));
    EquipmentTerm = HostTerm(host.HostSectionText(69), QStringLiteral("equipment"));
    EqCostCodeTerm = HostTerm(host.HostSectionText(187), QStringLiteral("Eq Cost Code"));
    ChangeOrderTerm = host.HostSectionText(21);
    JCMiscLabel1 = orDefault(host.HostSectionText(103), QStringLiteral("JC Misc Checklst 1"));
    JCMiscLabel2 = orDefault(host.HostSectionText(104), QStringLiteral("JC Misc Checklst 2"));
    JCMiscLabel3 = orDefault(host.HostSectionText(105), QStringLiteral("JC Misc Checklst 3"));
    JCMiscLabel4 = orDefault(host.HostSectionText(106), QStringLiteral("JC Misc Checklst 4"));
    // Clearing first keeps a second call from doubling the names. Unnamed segments are skipped, so
    // a position in this list need not match the segment number.
    CostCodeSegmentNames.clear();
    for (int item = 1; item <= 4; ++item) {
        const QString name = host.HostSectionItemOf(18, item).text;
        if (!name.isEmpty())
            CostCodeSegmentNames << name;
    }
}

void WriteLedgerAliases(HostLibrary& host, const QString& companyFolder)
{
    struct Ledger {
        const char* code;
        const char* directory;
        bool* missingFlag;
    };
    const Ledger ledgers[] = {
        { "APM", "master_APM", &APLedgerMissing },
        { "BLI", "billed_BLI", nullptr },
        { "BLS", "standard_BLS", nullptr },
        { "EQM", "master_EQM", nullptr },
        { "EQS", "standard_EQS", nullptr },
        { "GLM", "master_GLM", &GLLedgerMissing },
        { "JCM", "master_JCM", nullptr },
        { "TXM", "master_TXM", nullptr },
    };
    QString txmBase;
    // An alias is written only for a folder that exists, matched without regard to case. The
    // result tells the loop whether a ledger was found.
    auto writeIfPresent = [](const QString& code, const QString& directory) {
        if (!QFileInfo(Paths::FindCaseInsensitive(directory)).isDir())
            return false;
        WriteAlias(code, Paths::FindCaseInsensitive(directory));
        return true;
    };
    for (const Ledger& ledger : ledgers) {
        const QString code = QString::fromLatin1(ledger.code);
        const QString base = LedgerBaseFolder(host, code, companyFolder);
        // The tax ledger's base is kept for the address book, which is handled after the loop.
        if (code == QStringLiteral("TXM"))
            txmBase = base;
        const QString directory
            = Paths::JoinPath(base, QStringLiteral("PVData/") + QString::fromLatin1(ledger.directory));
        // Only ledgers with a flag report their absence. The flag is set to true here but not
        // cleared, so its earlier value stays when the folder is found.
        if (!writeIfPresent(code, directory) && ledger.missingFlag)
            *ledger.missingFlag = true;
    }
    // The address book has no folder of its own: it sits beside the tax ledger.
    writeIfPresent(QStringLiteral("ABM"), Paths::JoinPath(txmBase, QStringLiteral("PVData/master_abm")));

    // This ledger's alias points at the base folder itself, without a PVData subfolder. The alias
    // needs only the folder, while SMPresent also needs PARTS.DAT in it.
    const QString smFolder = LedgerBaseFolder(host, QStringLiteral("SMD"), companyFolder);
    // "Does PARTS.DAT exist" is a question for the folder's dictionary.
    SMPresent
        = QFileInfo(smFolder).isDir() && DatabaseFolder::FileExists(smFolder, QStringLiteral("PARTS.DAT"));
    writeIfPresent(QStringLiteral("SMD"), smFolder);
}
