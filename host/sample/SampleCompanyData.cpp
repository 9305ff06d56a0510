#include "host/sample/SampleCompanyData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include "host/HostCompanyFile.h"
#include "host/HostKeys.h"
#include "host/HostLedgerFiles.h"
#include "host/sample/SampleDictionaryFiles.h"
#include "host/sample/SampleLedgers.h"
#include "host/sample/SampleStock.h"
#include "platform/core/Errors.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Paths.h"
#include "platform/zip/Zip.h"
#include "tables/DataFolderFiles.h"
#include "tables/TableDefinitions.h"
#include "tables/TableMap.h"

namespace SampleCompanyData {

namespace {

    QString baseOf(const QString& code, const QString& companyFolder, const HostCompanyFile& company)
    {
        return company.fileFolder(code, companyFolder).value_or(companyFolder);
    }

    void appendRecords(TtbTable& table, const std::vector<SampleRecord>& records)
    {
        for (const SampleRecord& record : records) {
            table.Append();
            for (const auto& [name, value] : record.fields)
                table.FieldByName(name).SetValue(value);
            table.Post();
        }
    }

    // Writes records into a file of folder named by its logical name, in one transaction.
    void writeByName(const QString& folder, const QString& name, const std::vector<SampleRecord>& records)
    {
        TtbDatabase database;
        database.SetDirectory(folder);
        TransactionGuard transaction(database);
        TtbTable table(&database);
        table.SetTableName(name);
        table.Open();
        appendRecords(table, records);
        table.Close();
        transaction.Commit();
    }

    // The group of the sample's approvers.
    const QString approversGroup = QStringLiteral("APPROVERS");

    struct ShipTo {
        const char* vendor;
        const char* code;
        const char* name;
        const char* address;
        const char* city;
        const char* zip;
        const char* phone;
        const char* email;
    };

    // The shipped order designs under the menu groups their keywords name.
    const std::pair<const char*, const char*> OrderDesignGroups[] = {
        { "PO Purchase Order.crs", "PO Forms" },
        { "PO Blanket Order.crs", "PO Forms" },
        { "PO Unit Rate Order.crs", "PO Forms" },
        { "PO Order Fax.crs", "PO Forms" },
        { "PO Subcontract Order.crs", "Subcontract Forms" },
        { "PO Change Order.crs", "CO Forms" },
        { "PO Change Order Fax.crs", "CO Forms" },
        { "PO Return Authority.crs", "RA Forms" },
    };
    // The designs shipped in the system folder's Report folder, by journal
    // kind; kinds 6, 25 and 28 have none.
    const std::pair<int, const char*> JournalDesignFiles[] = {
        { 1, "PO Purchase Order.crs" },
        { 2, "PO Order Fax.crs" },
        { 3, "PO Change Order.crs" },
        { 4, "PO Change Order Fax.crs" },
        { 5, "PO Subcontract Order.crs" },
        { 7, "PO Order Receipt.crs" },
        { 8, "PO Subcontract payment.crs" },
        { 9, "PO APInvoice.crs" },
        { 10, "PO Posting Journal.crs" },
        { 11, "PO AP Posting Journal.crs" },
        { 12, "PO Import Audit List.crs" },
        { 13, "IV Receipts Posting Journal.crs" },
        { 14, "IV Issues Posting Journal.crs" },
        { 15, "IV Transfers Posting Journal.crs" },
        { 16, "IV Transfers Shipping Docs.crs" },
        { 17, "IV Item Physical Count Variation.crs" },
        { 18, "IV Post Physical.crs" },
        { 19, "IV Post to JC.crs" },
        { 20, "IV Repost to JC.crs" },
        { 21, "IV Import Issues.crs" },
        { 22, "IV Billing Posting Journal.crs" },
        { 23, "PO Unit Rate Order.crs" },
        { 24, "PO Blanket Order.crs" },
        { 25, "PO Return Authority.crs" },
        { 26, "IV Requisition Report.crs" },
        { 27, "IV Requisition Picking.crs" },
    };

    const ShipTo ShipToAddresses[] = {
        { "200", "PLANT2", "Cascade Ready-Mix - Plant 2", "88 Quarry Spur", "Springfield", "97478",
            "541-555-0116", "plant2@cascade-readymix.example" },
        { "ACME", "YARD", "Acme Lumber - Contractor Yard", "300 Mill Pond Rd", "Springfield", "97477",
            "541-555-0155", "yard@acmelumber.example" },
        { "ACME", "DOWNTOWN", "Acme Lumber - Downtown Store", "12 Main St", "Eugene", "97401", "541-555-0157",
            "downtown@acmelumber.example" },
    };

}

void writeLedgers(const QString& companyFolder, const HostCompanyFile& company,
    const QByteArray& installationKey, const QStringList& missingLedgers)
{
    InstallTableDefinitions();
    for (const TableDef& def : tables::compiledDefinitions()) {
        if (tables::storeOf(def.name) != tables::Store::HostLedger)
            continue;
        const HostLedgerFiles::LedgerFile file = HostLedgerFiles::ledgerFileOf(def);
        if (!missingLedgers.contains(file.code, Qt::CaseInsensitive))
            HostLedgerFiles::create(baseOf(file.code, companyFolder, company), def, installationKey);
    }
    for (const SampleFile& file : SampleLedgers::files()) {
        if (missingLedgers.contains(file.ledgerCode, Qt::CaseInsensitive))
            continue;
        const HostLedgerFiles::LedgerFile where
            = HostLedgerFiles::ledgerFileOf(*tables::findDefinition(file.definition));
        HostLedgerFiles::LedgerDatabase ledger(
            baseOf(where.code, companyFolder, company), where.folderName, installationKey);
        TransactionGuard transaction(ledger.database());
        const std::unique_ptr<TtbTable> table = ledger.openForWriting(file.definition);
        appendRecords(*table, file.records);
        table->Close();
        transaction.Commit();
    }
}

void writeDictionaryFiles(const QString& companyFolder, const HostCompanyFile& company)
{
    for (const SampleDictionaryFile& file : SampleDictionaryFiles::files()) {
        const QString folder = file.folderCode == QLatin1String("SMD")
            ? baseOf(QStringLiteral("SMD"), companyFolder, company)
            : Paths::JoinPath(companyFolder, SampleDictionaryFiles::EquipmentMaintenanceFolder);
        DatabaseFolder::CreateFile(
            folder, file.layout, file.layout.name, QFileInfo(file.layout.fileName).fileName());
        writeByName(folder, file.layout.name, file.records);
    }
}

void createEmptyDataFolder(const QString& folder)
{
    InstallTableDefinitions();
    DatabaseFolder::CreateMissingFiles(folder, tables::dataFolderLayouts());
}

void writeEmptyDataTemplate(const QString& archivePath)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw Exception(QStringLiteral("Cannot make a temporary folder for the empty-data template."));
    createEmptyDataFolder(scratch.path());
    QDir().mkpath(QFileInfo(archivePath).path());
    // The stores only: the lock file belongs to the folder the data are used in.
    zip::archiveFolder(archivePath, scratch.path(),
        { QString::fromLatin1(DatabaseFolder::kDocumentsStore),
            QString::fromLatin1(DatabaseFolder::kWorkstationStore) });
}

void writeDataFolder(const QString& companyFolder, const QString& dataVersion, const QString& demoUser)
{
    const QString folder = Paths::JoinPath(companyFolder, QStringLiteral("PVData/Qzdata"));
    createEmptyDataFolder(folder);
    std::vector<SampleRecord> shipTo;
    for (const ShipTo& s : ShipToAddresses)
        shipTo.push_back(
            SampleRecord { { { QStringLiteral("vendorid"), HostKeys::vendor(QString::fromLatin1(s.vendor)) },
                { QStringLiteral("shiptocode"), QString::fromLatin1(s.code) },
                { QStringLiteral("shiptoname"), QString::fromLatin1(s.name) },
                { QStringLiteral("shiptoadd1"), QString::fromLatin1(s.address) },
                { QStringLiteral("shiptocity"), QString::fromLatin1(s.city) },
                { QStringLiteral("shiptostate"), QStringLiteral("OR") },
                { QStringLiteral("shiptozip"), QString::fromLatin1(s.zip) },
                { QStringLiteral("shiptophone"), QString::fromLatin1(s.phone) },
                { QStringLiteral("shiptoemail"), QString::fromLatin1(s.email) } } });
    writeByName(folder, QStringLiteral("APVSHIPTO"), shipTo);
    for (const SampleStock::DataFile& file : SampleStock::files())
        writeByName(folder, file.name, file.records);
    // The company's default order line columns, so a first order shows the
    // codes of every kind of line without the buyer choosing columns.
    {
        TIniFile defaults(Paths::JoinPath(folder, QStringLiteral("PO.ini")));
        for (const char* field :
            { "itemcode", "location", "job", "costcode", "category", "equipment", "equipcostcode",
                "glaccount", "origqtyordered", "unitofmeasure", "unitrate", "origextendedvalue" })
            defaults.WriteString(QStringLiteral("PODetail"), QLatin1String(field), QLatin1String(field));
        // The receipt window's order lines: what was ordered, received so far and now.
        for (const char* field : { "poline", "itemcode", "job", "costcode", "revqtyordered", "unitofmeasure",
                 "qtyrecd", "qtythistran", "valuethistran" })
            defaults.WriteString(QStringLiteral("POrecDetail"), QLatin1String(field), QLatin1String(field));
        // The requisition lines: the vendor and the codes of every kind of line.
        for (const char* field : { "vendor", "description", "itemcode", "location", "job", "costcode",
                 "category", "equipment", "equipcostcode", "glaccount", "origqtyordered", "unitofmeasure",
                 "unitrate", "origextendedvalue" })
            defaults.WriteString(QStringLiteral("reqDetail"), QLatin1String(field), QLatin1String(field));
        // Change-order lines: the codes, the line as it stands and the change.
        for (const char* field :
            { "itemcode", "job", "costcode", "category", "glaccount", "RevQty", "unitofmeasure",
                "qtythistran", "uomthistran", "thistranunitrate", "valuethistran", "RevVal" })
            defaults.WriteString(QStringLiteral("POVarDetail"), QLatin1String(field), QLatin1String(field));
        // Invoice lines typed on an invoice: the codes of every kind of line, the
        // work order an equipment repair is booked on, and the amounts.
        for (const char* field : { "job", "costcode", "category", "itemcode", "location", "equipment",
                 "equipcostcode", "emWOID", "description", "qtyreceived", "uom", "rate", "valuereceived",
                 "glaccount", "taxgroup", "tax", "prorateamount" })
            defaults.WriteString(QStringLiteral("APInTrans"), QLatin1String(field), QLatin1String(field));
        // Receipt add-ons: the charge code, what it is and its amount, spread
        // over the receipt's lines or not.
        for (const char* field : { "addchgcode", "description", "addchgamt", "addchgprorate" })
            defaults.WriteString(QStringLiteral("RecAddons"), QLatin1String(field), QLatin1String(field));
        // Return authority lines: what goes back, why, and where it is charged.
        for (const char* field : { "itemcode", "description", "job", "costcode", "category", "equipment",
                 "equipcostcode", "account", "quantity", "uom", "rate", "amount", "ponumber" })
            defaults.WriteString(QStringLiteral("RADetail"), QLatin1String(field), QLatin1String(field));
    }
    // The company settings a first opening of the settings editor needs: a
    // default stock location, and a design for each document and journal;
    // and the stock accounts the inventory postings book to, as base
    // accounts in the host's key form (the sample ledger uses prefixes).
    const auto base = [](const char* typed) { return SampleLedgers::glBase(QString::fromLatin1(typed)); };
    writeByName(folder, QStringLiteral("CONTROL"),
        { SampleRecord { { { QStringLiteral("defaultlocation"), QStringLiteral("MAIN") },
            { QStringLiteral("nextreceiptno"), 1 }, { QStringLiteral("nextrequisitionno"), 1 },
            // The anchors' two opening cost layers are numbers 1 and 2.
            { QStringLiteral("iccostseq"), 2 }, { QStringLiteral("glstockac"), base("14000.00") },
            { QStringLiteral("adjustmentwriteoff"), base("59000.00") },
            { QStringLiteral("receiptscredit"), base("14100.00") },
            { QStringLiteral("wipmaterials"), base("51000.00") },
            // The LUMBER class is synchronised with the service side ("SM
            // Synchronization" is enabled by syncsm); what the service side
            // uses or adds reaches inventory through this clearing account.
            { QStringLiteral("syncsm"), true }, { QStringLiteral("smclearing"), base("14200.00") },
            { QStringLiteral("syncsmlocs"), true },
            { QStringLiteral("jobrevenue"), base("40000.00") },
            // Transfers move value between the locations' stock accounts;
            // their mark-up and the standard-cost differences are adjustments.
            { QStringLiteral("manufacturingcredit"), base("14000.00") },
            { QStringLiteral("overheadrecoveryac"), base("59000.00") },
            { QStringLiteral("stdcostcontra"), base("59000.00") } } } });
    // The add-on charge codes of receipts and invoices: freight and handling.
    writeByName(folder, QStringLiteral("ADDCHG"),
        { SampleRecord { { { QStringLiteral("code"), QStringLiteral("FRT") },
              { QStringLiteral("description"), QStringLiteral("Freight") },
              { QStringLiteral("account"), SampleLedgers::glAccount(QStringLiteral("01-10-51000.00")) } } },
            SampleRecord { { { QStringLiteral("code"), QStringLiteral("HND") },
                { QStringLiteral("description"), QStringLiteral("Handling") },
                { QStringLiteral("account"),
                    SampleLedgers::glAccount(QStringLiteral("01-10-55000.00")) } } } });
    // Receiving: the vendors' terms that orders carry (code "30": net 30 days,
    // 2 % at 10 days), the delivery conditions and the receipt user lists.
    writeByName(folder, QStringLiteral("ARTERMS"),
        { SampleRecord {
              { { QStringLiteral("termscode"), QStringLiteral("30") }, { QStringLiteral("numberofdays"), 30 },
                  { QStringLiteral("settlementdays"), 10 }, { QStringLiteral("settlementdisc"), 2.0 } } },
            SampleRecord { { { QStringLiteral("termscode"), QStringLiteral("EOM") },
                { QStringLiteral("eonmflag"), 1 } } } });
    std::vector<SampleRecord> conditions;
    int condition = 0;
    for (const char* text : { "Good", "Damaged", "Incomplete" })
        conditions.push_back(SampleRecord { { { QStringLiteral("code"), ++condition },
            { QStringLiteral("description"), QString::fromLatin1(text) } } });
    writeByName(folder, QStringLiteral("RECDELCOND"), conditions);
    writeByName(folder, QStringLiteral("RECUSER1"),
        { SampleRecord { { { QStringLiteral("recuser1"), QStringLiteral("DOCK") },
              { QStringLiteral("description"), QStringLiteral("Received at the loading dock") } } },
            SampleRecord { { { QStringLiteral("recuser1"), QStringLiteral("SITE") },
                { QStringLiteral("description"), QStringLiteral("Delivered to the job site") } } } });
    writeByName(folder, QStringLiteral("RECUSER2"),
        { SampleRecord { { { QStringLiteral("recuser2"), QStringLiteral("CHECKED") },
            { QStringLiteral("description"), QStringLiteral("Counted and checked") } } } });
    // The order header's and lines' company lists: standard texts for line
    // descriptions, two price lists a job and vendor can be given, the FOB
    // points and ship-via texts, and a retainage rule.
    writeByName(folder, QStringLiteral("ARINVSTD"),
        { SampleRecord { { { QStringLiteral("stdtextcode"), QStringLiteral("DELIVER") },
              { QStringLiteral("stdtext"),
                  QStringLiteral(
                      "Deliver to site between 7am and 3pm. Call the site foreman 30 minutes ahead.") } } },
            SampleRecord { { { QStringLiteral("stdtextcode"), QStringLiteral("CERT") },
                { QStringLiteral("stdtext"),
                    QStringLiteral("Mill certificates to accompany the delivery.") } } } });
    writeByName(folder, QStringLiteral("ICPRICECODE"),
        { SampleRecord { { { QStringLiteral("pricelistcode"), QStringLiteral("CONTR") },
              { QStringLiteral("pricelistdesc"), QStringLiteral("Contractor prices") } } },
            SampleRecord { { { QStringLiteral("pricelistcode"), QStringLiteral("RETAIL") },
                { QStringLiteral("pricelistdesc"), QStringLiteral("Retail prices") } } } });
    writeByName(folder, QStringLiteral("POFOB"),
        { SampleRecord { { { QStringLiteral("fob"), QStringLiteral("Destination") } } },
            SampleRecord { { { QStringLiteral("fob"), QStringLiteral("Shipping Point") } } } });
    writeByName(folder, QStringLiteral("POSHPVIA"),
        { SampleRecord { { { QStringLiteral("shipvia"), QStringLiteral("Vendor truck") } } },
            SampleRecord { { { QStringLiteral("shipvia"), QStringLiteral("Courier") } } } });
    std::vector<SampleRecord> designs;
    for (const auto& [jrnid, design] : JournalDesignFiles)
        designs.push_back(SampleRecord { { { QStringLiteral("jrnid"), jrnid },
            { QStringLiteral("designname"), QString::fromLatin1(design) } } });
    writeByName(folder, QStringLiteral("SYSJRNLS"), designs);
    // Commits are checked against the buyer's limits, which a user added at
    // start-up does not have (0): the demo user may commit ordinary orders.
    // Two approvers hold the host's approval codes BOB and MARIA: Maria
    // approves orders up to 50,000 but commits only small ones; Bob commits
    // what she approves for him.
    const auto user = [](const QString& id, const QString& approvalCode, const QString& email,
                          double approvalLimit, double commitLimit) {
        return SampleRecord { { { QStringLiteral("userid"), id },
            { QStringLiteral("approvalID"), approvalCode }, { QStringLiteral("email"), email },
            { QStringLiteral("allowpochg"), true }, { QStringLiteral("potype1"), true },
            { QStringLiteral("potype2"), true }, { QStringLiteral("potype3"), true },
            { QStringLiteral("potype4"), true }, { QStringLiteral("podesignchg"), true },
            { QStringLiteral("podesign2chg"), true }, { QStringLiteral("podesign3chg"), true },
            { QStringLiteral("podesign4chg"), true }, { QStringLiteral("poapplmt"), approvalLimit },
            { QStringLiteral("pocommitlmt"), commitLimit },
            { QStringLiteral("povarapplmt"), approvalLimit } } };
    };
    SampleRecord demo
        = user(demoUser, QString(), QStringLiteral("buyer@harbourridge.example"), 50000.0, 50000.0);
    demo.fields.emplace_back(QStringLiteral("administrator"), true);
    // The buyer turns requisitions into orders and stock issues.
    for (const char* right : { "reqallowpo", "reqallowissue" })
        demo.fields.emplace_back(QLatin1String(right), true);
    // Receipts may pass an order line by up to 100.00 in each of the four checks.
    for (const char* limit : { "po1oramt", "po2oramt", "po3oramt", "po4oramt" })
        demo.fields.emplace_back(QLatin1String(limit), 100.0);
    // The approvers are no administrators: their group lets them enter and
    // look up orders and change orders and work through the pending orders.
    const auto approver = [&user](const QString& id, double approvalLimit, double commitLimit) {
        SampleRecord record = user(id, id, id.toLower() + QStringLiteral("@harbourridge.example"),
            approvalLimit, commitLimit);
        record.fields.emplace_back(QStringLiteral("group"), approversGroup);
        return record;
    };
    writeByName(folder, QStringLiteral("USERS"),
        { demo, approver(QStringLiteral("BOB"), 25000.0, 25000.0),
            approver(QStringLiteral("MARIA"), 50000.0, 1000.0) });
    SampleRecord approvers { { { QStringLiteral("group"), approversGroup } } };
    for (const char* right : { "p1", "p2", "p7", "p12", "p19", "p20" })
        approvers.fields.emplace_back(QLatin1String(right), true);
    writeByName(folder, QStringLiteral("USERGROUP"), { approvers });

    // The order designs registered under the menu groups the order print
    // dialogs offer.
    std::vector<SampleRecord> reports;
    for (const auto& [design, group] : OrderDesignGroups)
        reports.push_back(SampleRecord { { { QStringLiteral("rname"), QString::fromLatin1(design) },
            { QStringLiteral("rdesc"), QString::fromLatin1(design).chopped(4) },
            { QStringLiteral("menugroup"), QString::fromLatin1(group) }, { QStringLiteral("rtype"), 1 } } });
    // The menu reports, as the report-menu update registers them.
    const char* const menuReports[][4]
        = { { "PO Open Orders by Job.crs", "Open Orders by Job", "Order Reports", "1" },
              { "PO Open Orders by Vendor.crs", "Open Orders by Vendor", "Order Reports", "1" },
              { "IV Stock Status.crs", "Stock Status", "Stock Reports", "2" } };
    for (const auto& row : menuReports)
        reports.push_back(SampleRecord { { { QStringLiteral("rname"), QString::fromLatin1(row[0]) },
            { QStringLiteral("rdesc"), QString::fromLatin1(row[1]) },
            { QStringLiteral("menugroup"), QString::fromLatin1(row[2]) },
            { QStringLiteral("rtype"), QString::fromLatin1(row[3]).toInt() } } });
    writeByName(folder, QStringLiteral("RMENU"), reports);
    writeByName(folder, QStringLiteral("POCTRL"),
        { SampleRecord { { { QStringLiteral("poformmenu"), QStringLiteral("PO Forms") },
            { QStringLiteral("subformmenu"), QStringLiteral("Subcontract Forms") },
            { QStringLiteral("coformmenu"), QStringLiteral("CO Forms") },
            { QStringLiteral("raformmenu"), QStringLiteral("RA Forms") },
            // A purchase order received complete at another value than ordered
            // gets its change order at once (differences from 1.00 up).
            { QStringLiteral("autocopo"), true }, { QStringLiteral("mincovalue"), 1.0 } } } });
    // The return types: two that expect a credit from the vendor, one that does not.
    std::vector<SampleRecord> returnTypes;
    for (const auto& [name, credit] :
        { std::pair { "DAMAGED", true }, { "WRONG ITEM", true }, { "SAMPLE", false } })
        returnTypes.push_back(SampleRecord { { { QStringLiteral("description"), QString::fromLatin1(name) },
            { QStringLiteral("credit"), credit } } });
    writeByName(folder, QStringLiteral("RACODE"), returnTypes);

    QSaveFile version(Paths::JoinPath(folder, QStringLiteral("db.ver")));
    const QByteArray line = dataVersion.toUtf8() + "\r\n";
    if (!version.open(QIODevice::WriteOnly) || version.write(line) != line.size() || !version.commit())
        throw Exception(QStringLiteral("Cannot write %1.").arg(QDir::toNativeSeparators(version.fileName())));
}

}
