/*
 * Builds in memory the stock tables and the equipment-maintenance tables of the sample company, as
 * entries of folder code, layout and records; nothing is written to disk here. A layout comes
 * either from text in this source, read by layout(), or from the registered table definitions,
 * fetched by compiled(). files() joins the two groups, stock first. The records refer to one
 * another by value, so part ids, location numbers, unit keys and work order numbers have to agree
 * across the tables; the unit keys are made with SampleLedgers::equipment so that they match the
 * equipment ledger.
 */
#include "host/sample/SampleDictionaryFiles.h"

#include <QDate>
#include <QTime>

#include "tables/DefinitionText.h"
#include "tables/TableDefinitions.h"

namespace SampleDictionaryFiles {

namespace {

    // The last column is a field's byte offset and the number before it the field's size, so an
    // offset is the sum of those two in the row above: DESCRIPTION starts at 4 and takes 30, which
    // puts QINACTIVE at 34. Resizing or inserting a field means renumbering those below it.
    const char* const StockLocationLayout = R"(
definition STOCKLOC
file STOCKLOC.DAT
1 | STOCKLOC    | autoinc   | AUTOINC | 4  |  | 0
2 | DESCRIPTION | string 30 | STRING  | 30 |  | 4
3 | QINACTIVE   | string 1  | STRING  | 1  |  | 34
key 0 unique STOCKLOC
)";

    // A ZSTRING takes one byte more than its declared length: wonumber is a string of 12 stored in
    // 13, so equipment starts at 13. Key 1 allows duplicates because a unit can have several
    // orders.
    const char* const WorkOrderLayout = R"(
definition EMWORK
file emwork.dat
1  | wonumber       | string 12 | ZSTRING | 13 |  | 0
2  | equipment      | string 12 | ZSTRING | 13 |  | 13
3  | equipcostcode  | string 15 | ZSTRING | 16 |  | 26
4  | wodesc         | string 30 | ZSTRING | 31 |  | 42
5  | location       | string 10 | ZSTRING | 11 |  | 73
6  | ivcost         | float     | FLOAT   | 8  |  | 84
7  | apcost         | float     | FLOAT   | 8  |  | 92
8  | prcost         | float     | FLOAT   | 8  |  | 100
9  | totalcost      | float     | FLOAT   | 8  |  | 108
10 | wostatus       | smallint  | INTEGER | 2  |  | 116
11 | lastcostupdate | date      | DATE    | 4  |  | 118
12 | inprogressdate | date      | DATE    | 4  |  | 122
key 0 unique wonumber
key 1 duplicates equipment
)";

    // Fields are packed without alignment: the 2-byte trantype at 13 is followed directly by
    // trandate at 15. Many lines may share a wonumber, but TransLineNo is unique over the whole
    // file, not within one order.
    const char* const WorkOrderTransactionLayout = R"(
definition EMWOTRAN
file emwotran.dat
1  | wonumber      | string 12 | ZSTRING | 13 |  | 0
2  | trantype      | smallint  | INTEGER | 2  |  | 13
3  | trandate      | date      | DATE    | 4  |  | 15
4  | units         | float     | FLOAT   | 8  |  | 19
5  | amount        | float     | FLOAT   | 8  |  | 27
6  | description   | string 30 | ZSTRING | 31 |  | 35
7  | reference     | string 10 | ZSTRING | 11 |  | 66
8  | ponumber      | string 12 | ZSTRING | 13 |  | 77
9  | invoiceno     | string 12 | ZSTRING | 13 |  | 90
10 | empid         | string 10 | ZSTRING | 11 |  | 103
11 | opstamp       | string 20 | ZSTRING | 21 |  | 114
12 | dtstamp       | date      | DATE    | 4  |  | 135
13 | tmstamp       | time      | TIME    | 4  |  | 139
14 | TransLineNo   | integer   | INTEGER | 4  |  | 143
15 | UpdatedFromPR | boolean   | LOGICAL | 1  |  | 147
key 0 duplicates wonumber
key 1 unique TransLineNo
)";

    // Counters rather than a list, hence no key; equipmentMaintenance() gives it a single record.
    const char* const WorkOrderControlLayout = R"(
definition EMCTRL
file emctrl.dat
1 | nextwo      | integer | INTEGER | 4 |  | 0
2 | GlobalId    | integer | INTEGER | 4 |  | 4
3 | TransLineNo | integer | INTEGER | 4 |  | 8
)";

    // Key 0 combines the unit and the meter, so a unit may appear once for each meter it has, and
    // duplicates are accepted even then.
    const char* const ServiceScheduleLayout = R"(
definition EMSVCSCH
file emsvcsch.dat
1 | equipment   | string 12 | ZSTRING | 13 |  | 0
2 | meterid     | string 10 | ZSTRING | 11 |  | 13
3 | mtrposition | float     | FLOAT   | 8  |  | 24
4 | svstatus    | smallint  | INTEGER | 2  |  | 32
5 | wonumber    | string 12 | ZSTRING | 13 |  | 34
key 0 duplicates equipment meterid
key 1 duplicates wonumber
)";

    TableDef layout(const char* text)
    {
        return tables::parseDefinitionText(
            QStringLiteral("host/sample/SampleDictionaryFiles.cpp"), QByteArray(text));
    }

    // Returns a copy of a registered definition. The name must be one that is registered, because
    // the result of the lookup is dereferenced without a test.
    TableDef compiled(const char* name)
    {
        // Has to run before the lookup, which searches what has been installed.
        InstallTableDefinitions();
        return *tables::findDefinition(QString::fromLatin1(name));
    }

    SampleRecord record(std::initializer_list<std::pair<QString, QVariant>> fields)
    {
        return SampleRecord { std::vector<std::pair<QString, QVariant>>(fields) };
    }

    // One row of Parts yields one PARTS record and two LOCITEMS records, tied together by
    // SYSPARTNBR. The location numbers 1 and 2 are those of the STOCKLOC records below; location 3
    // is inactive and holds no stock.
    std::vector<SampleDictionaryFile> serviceManagement()
    {
        const QDate lastActivity(2024, 3, 12);
        const struct {
            int id;
            const char* number;
            const char* description;
            double standard;
            double average;
            double price;
            double warehouse;
            double van;
        } Parts[] = {
            { 1, "STUD-2X4", "2x4x8 SPF stud", 3.10, 3.05, 4.50, 240, 20 },
            { 2, "GYP-1/2", "1/2in gypsum board 4x8", 10.20, 10.35, 14.50, 80, 0 },
            { 3, "SCREW-1LB", "Drywall screws 1 lb box", 5.75, 5.60, 8.50, 36, 6 },
            { 4, "WIRE-12/2", "12/2 NM-B cable 250 ft", 92.00, 94.10, 129.00, 10, 2 },
        };
        std::vector<SampleRecord> parts;
        std::vector<SampleRecord> locationItems;
        for (const auto& p : Parts) {
            parts.push_back(record({ { "SYSPARTNBR", p.id }, { "PARTNBR", QString::fromLatin1(p.number) },
                { "DESCRIPTION", QString::fromLatin1(p.description) }, { "STANDARDCOST", p.standard },
                { "AVERAGECOST", p.average }, { "LEVEL1PRICE", p.price },
                // The part record's own quantity lies outside the service
                // locations; the total counts it once with theirs.
                { "QTYONHAND", 0.0 }, { "QTYONORDER", 0.0 }, { "TOTALQTY", p.warehouse + p.van }, { "LASTPRICE", p.standard },
                { "LASTACTDATE", lastActivity } }));
            // A quantity of zero still gets its record: the gypsum board has 80 in location 1 and
            // 0 in location 2, and a TOTALQTY of 80. The first element spells out std::pair to
            // give the list its element type.
            for (const auto& [location, quantity] : { std::pair { 1, p.warehouse }, { 2, p.van } })
                locationItems.push_back(record({ { "STOCKLOC", location }, { "SYSPARTNBR", p.id },
                    { "QTYONHAND", quantity }, { "QTYONORDER", 0.0 }, { "LASTACTDATE", lastActivity } }));
        }
        return {
            { QStringLiteral("SMD"), layout(StockLocationLayout),
                { record({ { "STOCKLOC", 1 }, { "DESCRIPTION", QStringLiteral("Main Warehouse") },
                      { "QINACTIVE", QStringLiteral("N") } }),
                    record({ { "STOCKLOC", 2 }, { "DESCRIPTION", QStringLiteral("Service Van 1") },
                        { "QINACTIVE", QStringLiteral("N") } }),
                    record({ { "STOCKLOC", 3 }, { "DESCRIPTION", QStringLiteral("Old Yard (closed)") },
                        { "QINACTIVE", QStringLiteral("Y") } }) } },
            { QStringLiteral("SMD"), compiled("PARTS"), parts },
            { QStringLiteral("SMD"), compiled("LOCITEMS"), locationItems },
        };
    }

    std::vector<SampleDictionaryFile> equipmentMaintenance()
    {
        const QString truck = SampleLedgers::equipment(QStringLiteral("TRK-001"));
        const QString excavator = SampleLedgers::equipment(QStringLiteral("EXC-002"));
        // Makes one cost line of WO-1001. Type 3 is the payroll kind here: it alone carries an
        // employee and sets UpdatedFromPR.
        auto transaction = [](int line, int type, const QDate& date, double units, double amount,
                               const char* description, const char* reference) {
            return record({ { "wonumber", QStringLiteral("WO-1001") }, { "trantype", type },
                { "trandate", date }, { "units", units }, { "amount", amount },
                { "description", QString::fromLatin1(description) },
                { "reference", QString::fromLatin1(reference) }, { "ponumber", QString() },
                { "invoiceno", QString() }, { "empid", type == 3 ? QStringLiteral("E-114") : QString() },
                { "opstamp", QStringLiteral("DEMO") }, { "dtstamp", date }, { "tmstamp", QTime(14, 5, 0) },
                { "TransLineNo", line }, { "UpdatedFromPR", type == 3 } });
        };
        // The figures of WO-1001 follow from its two transactions: 250 in apcost plus 180 in
        // prcost gives the totalcost of 430, and lastcostupdate is the date of the later one. In
        // the control record nextwo is 1003, one past the highest order, while TransLineNo is 2,
        // the highest line already used. An svstatus repeats the wostatus of the order it names.
        return {
            { QStringLiteral("EM"), layout(WorkOrderLayout),
                { record({ { "wonumber", QStringLiteral("WO-1001") }, { "equipment", truck },
                      { "equipcostcode", QStringLiteral("0210") },
                      { "wodesc", QStringLiteral("Brake service and inspection") },
                      { "location", QStringLiteral("SHOP") }, { "ivcost", 0.0 }, { "apcost", 250.0 },
                      { "prcost", 180.0 }, { "totalcost", 430.0 }, { "wostatus", 3 },
                      { "lastcostupdate", QDate(2024, 3, 6) }, { "inprogressdate", QDate(2024, 3, 4) } }),
                    record({ { "wonumber", QStringLiteral("WO-1002") }, { "equipment", excavator },
                        { "equipcostcode", QStringLiteral("0120") },
                        { "wodesc", QStringLiteral("500-hour service") },
                        { "location", QStringLiteral("YARD") }, { "ivcost", 0.0 }, { "apcost", 0.0 },
                        { "prcost", 0.0 }, { "totalcost", 0.0 }, { "wostatus", 1 } }) } },
            { QStringLiteral("EM"), layout(WorkOrderTransactionLayout),
                { transaction(1, 1, QDate(2024, 3, 4), 1, 250.0, "Brake pads and rotors", "INV-88211"),
                    transaction(2, 3, QDate(2024, 3, 6), 3, 180.0, "Mechanic labour", "PR-0310") } },
            { QStringLiteral("EM"), layout(WorkOrderControlLayout),
                { record({ { "nextwo", 1003 }, { "GlobalId", 1 }, { "TransLineNo", 2 } }) } },
            { QStringLiteral("EM"), layout(ServiceScheduleLayout),
                { record({ { "equipment", truck }, { "meterid", QStringLiteral("ODOMETER") },
                      { "mtrposition", 48250.0 }, { "svstatus", 3 },
                      { "wonumber", QStringLiteral("WO-1001") } }),
                    record({ { "equipment", excavator }, { "meterid", QStringLiteral("HOURS") },
                        { "mtrposition", 1496.0 }, { "svstatus", 1 },
                        { "wonumber", QStringLiteral("WO-1002") } }) } },
        };
    }

}

std::vector<SampleDictionaryFile> files()
{
    std::vector<SampleDictionaryFile> all = serviceManagement();
    // The loop variable is a non-const reference so that the entries can be moved out of the
    // temporary vector, which lives until the loop ends.
    for (SampleDictionaryFile& f : equipmentMaintenance())
        all.push_back(std::move(f));
    return all;
}

}
