/*
 * Supplies a job-cost ledger on disk and a vendor session that fits it. createJobCostLedger writes
 * the files and guards the record files with owner names; FixtureSession opens data files whose
 * AcquireOwnerName builds the same names from the record type. The two sides agree on the form
 * "owner-r" plus number, so a change to one needs the same change in the other. Open files count
 * their names in the session's held, so the session must outlive them.
 */
#include "tests/data/host/HostLedgerFixture.h"

#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/TableDefRegistry.h"
#include "tables/TableDefinitions.h"
#include "tables/TableMap.h"
#include "tests/support/TestSupport.h"

namespace {

class FixtureDataFile final : public VendorDataFile {
public:
    explicit FixtureDataFile(FixtureSession& session)
        : session_(session)
    {
    }
    QString AcquireOwnerName(const QString&, int recordType) override
    {
        // The refusal comes before the count, so a refused record type leaves held unchanged.
        if (session_.refusedRecordTypes.contains(recordType))
            throw Exception(QStringLiteral("The host refuses record type %1.").arg(recordType));
        ++session_.held;
        holding_ = true;
        return QStringLiteral("owner-r%1").arg(recordType);
    }
    void ReleaseOwnerName() override
    {
        // A release without a held name does nothing. Calling ReleaseOwnerName and then close
        // therefore lowers the count once, not twice.
        if (holding_)
            --session_.held;
        holding_ = false;
    }
    void close() override { ReleaseOwnerName(); }

private:
    FixtureSession& session_;
    bool holding_ = false;
};

} // namespace

std::unique_ptr<VendorDataFile> FixtureSession::openDataFile(const QString& path)
{
    openedFiles << path;
    return std::make_unique<FixtureDataFile>(*this);
}

QString createJobCostLedger()
{
    InstallTableDefinitions();
    const QString company = testsupport::freshDir(QStringLiteral("company")) + QLatin1Char('/');
    const QString ledger = company + QStringLiteral("PVData/master_JCM");
    const char* definitions[] = { "MASTER_JCM_R1", "MASTER_JCM_R2", "MASTER_JCM_R3", "MASTER_JCM_R4",
        "MASTER_JCM_R12", "MASTER_JCM_R13", "MASTER_JCM_R14", "MASTER_JCM_R15", "MASTER_JCM_R16",
        "MASTER_JCM_R17", "MASTER_JCM_H2" };
    for (const char* name : definitions) {
        // The result is used without a null check, so a name in the list above must be among the
        // definitions installed at the start.
        const TableDef* def = tables::findDefinition(QString::fromLatin1(name));
        const QString file = tables::hostFilePath(company, def->name).section(QLatin1Char('/'), -1);
        DatabaseFolder::CreateFile(ledger, *def, def->name, file);
        // Takes what lies between the first underscore and the next dot: a file name of the form
        // x_r12.y gives r12. A part that does not begin with a small r gets no owner name.
        const QString recordType = file.section(QLatin1Char('_'), 1).section(QLatin1Char('.'), 0, 0);
        if (recordType.startsWith(QLatin1Char('r')))
            DatabaseFolder::SetOwnerName(ledger, file, QStringLiteral("owner-") + recordType);
    }
    return company;
}
