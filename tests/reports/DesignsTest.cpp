/*
 * Runs the shipped report designs against freshly created data files and checks what they print.
 * The fixture builds an empty data folder, installs the designs into a report folder and points
 * one report module at both. A test then appends the records it needs, prints through the module
 * to a numbered PDF and searches the extracted text. Records therefore have to be written before
 * the print call. Two tests go another way: one checks only how designs are installed, and one
 * runs the installed designs directly through the report engine to show that each produces pages.
 */
#include "designs/Designs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "inventory/PostingPreview.h"
#include "platform/db/DatabaseFolder.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/report/Design.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/PrinterService.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportRun.h"
#include "platform/report/TableRowSource.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ScriptedDialogService.h"
#include "reports/UCRPEDM.h"
#include "tables/TableDefinitions.h"
#include "tests/platform/report/PdfText.h"
#include "tests/support/TestSupport.h"

namespace {

// Every file the shipped designs read.
const QStringList kTables = { "POHEADER", "PODETAIL", "POVAR", "POVARDET", "RECHEADER", "RECTRANS",
    "APINHEAD", "APINTRANS", "ICTRANS", "MASTER_JCM_R1", "ICISSUE", "ICISSUESBTCH", "ICRECPT", "ICRECEIPTSBTCH",
    "ICTFRS", "ICTFRSBTCH", "ITEMLOCS", "ITMMASTR", "LOCATION", "REQHEADER", "REQDETAIL", "RAHEADER", "RADETAIL",
    "ICVTRANS" };

QString dataFolder()
{
    // The definitions have to be installed first: the loop looks each name up and dereferences the
    // result at once, so a name added to kTables also needs a table definition.
    InstallTableDefinitions();
    const QString folder = testsupport::freshDir("data");
    for (const QString& name : kTables)
        DatabaseFolder::CreateFile(folder, *tables::findDefinition(name));
    return folder;
}

void append(TtbDatabase& database, const QString& table, const QVariantMap& values)
{
    // Adds one record and posts it, opening the table anew for each call. QVariantMap iterates in
    // key order, so fields are set alphabetically and not in the order a caller lists them. Fields
    // that are not named keep whatever Append gives a new record.
    TtbTable file(&database);
    file.SetTableName(table);
    file.Open();
    file.Append();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        file.FieldByName(it.key()).SetValue(it.value());
    file.Post();
}

// A small company: order 000123 with three lines and order 000124, and
// change order 1 of order 000123 on its lines 2 and 1 (line ids 1 and 2),
// its rows keeping no line number as change-order entry leaves them.
void addOrders(const QString& folder)
{
    TtbDatabase database;
    database.SetDirectory(folder);
    // The header's original amount, 1540.00, is deliberately not the sum of the lines: 290.00 +
    // 1,250.00 + 0.25 = 1,540.25. The purchase order test expects 1,540.25, so it notices a total
    // taken from the header. The revised amount is 1,540.00 + 150.00 = 1,690.00.
    append(database, "POHEADER",
        { { "ponumber", "000123" }, { "supplier", "GRANITE" }, { "supname", "Granite Supply Co" },
            { "supadd1", "12 Quarry Road" }, { "supadd3", "Springfield" }, { "supaddstate", "IL" },
            { "supaddzip", "62701" }, { "podate", QDate(2024, 5, 3) }, { "deliverydate", QDate(2024, 5, 20) },
            { "job", "100200" }, { "jobadd1", "Riverside Tower site" }, { "requestedby", "J. Carter" },
            { "shipvia", "Vendor truck" }, { "taxtotal", 123.2 }, { "poorigamount", 1540.0 },
            { "porevisedamt", 1690.0 }, { "pohnote", "Deliver to gate 2 before 10 am." },
            { "paymentterms", "30" } });
    append(database, "POHEADER",
        { { "ponumber", "000124" }, { "supplier", "OTHER" }, { "supname", "Other Vendor" },
            { "podate", QDate(2024, 5, 4) } });
    const auto line = [&](int number, int poline, const QString& item, const QString& description, double qty,
                          const QString& unit, double rate) {
        append(database, "PODETAIL",
            { { "polineno", number }, { "ponumber", poline > 0 ? "000123" : "000124" },
                { "poline", std::abs(poline) }, { "itemcode", item }, { "shortdescription", description },
                { "origqtyordered", qty }, { "unitofmeasure", unit }, { "unitrate", rate },
                { "origextendedvalue", qty * rate }, { "job", "100200" }, { "costcode", "03-100" } });
    };
    line(1, 2, "REBAR-12", "Rebar 12 mm x 6 m", 40, "EA", 7.25);
    line(2, 1, "CEM-50", "Portland cement 50 kg", 100, "BAG", 12.5);
    line(3, 3, "TIE-WIRE", "Tie wire 1.6 mm", 2, "ROLL", 0.125);
    line(4, -1, "SAND", "Washed sand", 5, "T", 30);
    // The change order number is text padded with blanks to five characters. The detail rows and
    // the CONumber parameter must carry the same padding to match it.
    append(database, "POVAR",
        { { "ponumber", "000123" }, { "povarno", "    1" }, { "povardate", QDate(2024, 5, 10) },
            { "vardesc", "Additional rebar for level 3" }, { "povaramount", 150.0 }, { "taxtotal", 12.0 } });
    // The rows point to their order lines by polineno, the line id: 1 is the rebar and 2 the
    // cement. The rebar row comes first, the reverse of the order's own line order.
    append(database, "POVARDET",
        { { "ponumber", "000123" }, { "povarno", "    1" }, { "polineno", 1 }, { "qtyordered", 20.0 },
            { "unitrate", 7.5 }, { "extendedvalue", 150.0 }, { "unitofmeasure", "EA" } });
    append(database, "POVARDET",
        { { "ponumber", "000123" }, { "povarno", "    1" }, { "polineno", 2 }, { "qtyordered", -4.0 },
            { "unitrate", 12.5 }, { "extendedvalue", -50.0 }, { "unitofmeasure", "BAG" } });
}

// A value for each parameter type, as the print dialogs pass them.
QString sampleValue(report::ParameterType type)
{
    // Dates are passed as year, month and day separated by commas. The string value is the number
    // of the sample order, so a design that selects by order number finds records. Types without a
    // case of their own get "1".
    switch (type) {
    case report::ParameterType::Date:
        return "2024,5,3";
    case report::ParameterType::Boolean:
        return "False";
    case report::ParameterType::String:
        return "000123";
    default:
        return "1";
    }
}

class ShippedDesigns : public ::testing::Test {
protected:
    // The data folder and the installed designs are made before the module is configured with
    // their paths. Tests add their records afterwards, into the files the module's row source
    // reads.
    ShippedDesigns()
        : printers_({ "Office" }, "Office")
    {
        data_ = dataFolder();
        // The trailing slash is needed because design and output names are appended directly to
        // this path.
        reportFolder_ = testsupport::freshDir("Report") + '/';
        designs::InstallDesigns(reportFolder_);
        module_ = std::make_unique<TCRPEDM>(std::make_shared<report::TableRowSource>(data_));
        module_->Settings.ReportFolder = reportFolder_;
        module_->Settings.DataFolder = data_;
        // The name holds an apostrophe and double quotes, so it reaches the page intact only if
        // neither ends a quoted string on the way. The purchase order test looks for it unchanged.
        module_->Settings.CompanyName = "O'Neil \"Best\" Builders";
        module_->Settings.CompanyAddress1 = "1 Main Street";
        module_->Settings.CompanyCity = "Springfield";
        module_->Settings.CompanyPhone = "555-0100";
        // Splits a job code into two parts of three characters joined by a dash, so 100200 prints
        // as 100-200. The third part has length zero, and its range accordingly ends before it
        // starts.
        module_->Settings.JobFormat
            = ReportCodeFormat { { 3, 3, 0 }, { "-", "" }, { "[1 to 3]", "[4 to 6]", "[7 to 6]" } };
    }

    // Prints a design to PDF through the module, as a print dialog does.
    QString printToPdf(
        const QString& design, const QHash<QString, QString>& parameters, const QString& selection = {})
    {
        module_->ReportDesignName = design;
        module_->LoadReportPrinterDefaults(design);
        module_->Crpe1.ReportName = reportFolder_ + design;
        // Assigned even when empty, so a filter from an earlier print in the same test does not
        // carry over to this one.
        module_->Crpe1.SelectionFormula = selection;
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
            module_->Crpe1.SetParameter(it.key(), it.value());
        // The counter rises with each print, giving out1.pdf, out2.pdf and so on. A test that
        // prints several designs thus never reads the text of an earlier output.
        const QString path = reportFolder_ + QString("out%1.pdf").arg(++outputs_);
        // The file name is scripted before the run, because the test gets no control back until
        // RunReport returns.
        dialogs_.saveFile(path);
        module_->RunReport(2, 8, true, false);
        return testsupport::pdfText(path);
    }

    report::RecordingPrinterService printers_;
    ScriptedDialogService dialogs_;
    QString data_;
    QString reportFolder_;
    // Declared after the printer service, the dialogs and the folder names, so it is destroyed
    // before them.
    std::unique_ptr<TCRPEDM> module_;
    int outputs_ = 0;
};

TEST(Designs, InstallKeepsTheCompanysOwnDesigns)
{
    const QStringList names = designs::ShippedDesignNames();
    for (const char* expected : { "PO Purchase Order.crs", "PO Order Fax.crs", "PO Change Order.crs",
             "PO Change Order Fax.crs", "PO Blanket Order.crs", "PO Unit Rate Order.crs",
             "PO Subcontract Order.crs", "PO Order Receipt.crs", "PO Subcontract payment.crs",
             "PO APInvoice.crs", "PO Posting Journal.crs", "PO AP Posting Journal.crs",
             "PO Import Audit List.crs", "IV Receipts Posting Journal.crs", "IV Issues Posting Journal.crs",
             "IV Transfers Posting Journal.crs", "IV Transfers Shipping Docs.crs",
             "IV Item Physical Count Variation.crs", "IV Post Physical.crs", "IV Post to JC.crs",
             "IV Repost to JC.crs", "IV Import Issues.crs", "IV Billing Posting Journal.crs",
             "IV Requisition Report.crs", "IV Requisition Picking.crs", "IV Transfer to History.crs" })
        EXPECT_TRUE(names.contains(expected)) << expected;

    // Only the parent folder is created here; InstallDesigns has to make "sub" itself. Its result
    // lists the designs it wrote, which on a first install is the full list in the same order.
    const QString folder = testsupport::freshDir("Report") + "/sub";
    EXPECT_EQ(designs::InstallDesigns(folder), names);
    QFile own(folder + "/po purchase order.CRS");
    // The renamed file differs from the shipped name only in letter case, so installing must
    // compare names without regard to case. Its two bytes, "{}", serve as a marker: a size of 2
    // later means the content was kept.
    ASSERT_TRUE(QFile::rename(folder + "/PO Purchase Order.crs", own.fileName()));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("{}");
    own.close();
    EXPECT_TRUE(designs::InstallDesigns(folder).isEmpty());
    EXPECT_EQ(QFileInfo(own.fileName()).size(), 2);
    // With the overwrite flag every design is written again, including the renamed one. It must go
    // into the file under its existing spelling, with no second file beside it, and the size above
    // 2 shows that the marker was replaced.
    EXPECT_EQ(designs::InstallDesigns(folder, true).size(), names.size());
    EXPECT_FALSE(QFile::exists(folder + "/PO Purchase Order.crs"));
    EXPECT_GT(QFileInfo(own.fileName()).size(), 2);
}

TEST_F(ShippedDesigns, EveryDesignRunsAgainstTheProgramsFiles)
{
    addOrders(data_);
    // The posting journals also read the figures their dialogs work out for a run.
    TtbDatabase database;
    database.SetDirectory(data_);
    const auto issues = inventory::IssueJournalTables(database, 1);
    const auto transfers = inventory::TransferJournalTables(database, 1);
    const auto counts = inventory::CountJournalTables(database, QStringLiteral("MAIN"));
    report::TableRowSource files(data_);
    // The sources form a chain: issues in front of transfers, transfers in front of counts, counts
    // in front of the files on disk. The tables and the inner sources are locals declared earlier,
    // so they outlive the outer source that is built on them.
    report::TablesInFront withCounts(*counts, files);
    report::TablesInFront withTransfers(*transfers, withCounts);
    report::TablesInFront source(*issues, withTransfers);
    for (const QString& name : designs::ShippedDesignNames()) {
        SCOPED_TRACE(name.toStdString());
        // Loaded from the report folder, so the installed copy is what gets tested.
        report::Design design = report::loadDesign(reportFolder_ + name);
        EXPECT_FALSE(design.title.isEmpty());
        EXPECT_FALSE(design.keywords.isEmpty());
        report::RunRequest request;
        for (const report::DesignParameter& parameter : design.parameters)
            request.parameters.insert(parameter.name, sampleValue(parameter.type));
        // Must follow the loop, whose sample for a string is "000123", an order number. This
        // replaces it with the padded number of the sample change order.
        request.parameters.insert("CONumber", "    1");
        try {
            const report::RenderedReport report = report::runReport(design, source, request);
            EXPECT_GE(report.pages.size(), 1u);
        } catch (const report::EReportError& error) {
            // Records the failure without leaving the loop, so one failing design does not hide
            // the others; the trace above names the design.
            ADD_FAILURE() << error.message().toStdString();
        }
    }
}

TEST_F(ShippedDesigns, ArchiveJournalKeepsTheChosenClosedJobsIssuesAndTheChosenKinds)
{
    {
        TtbDatabase database;
        database.SetDirectory(data_);
        append(database, "MASTER_JCM_R1", { { "JOB", "   24-1002" }, { "JSTATUS", 3 } });
        append(database, "MASTER_JCM_R1", { { "JOB", "   24-1003" }, { "JSTATUS", 2 } });
        // Each row meant to be left out fails a single condition of the selection below: OPEN-JOB
        // by its job's status 2, LATE by its date, the 10th against a limit of the 9th, and
        // SERVICE by type 13.
        const auto row = [&](const char* item, int type, const char* job, const QDate& date) {
            append(database, "ICTRANS",
                { { "itemcode", item }, { "transactiontype", type }, { "job", job }, { "date", date },
                    { "kqupdate", "T" }, { "quantity", -1.0 }, { "cost", -5.0 } });
        };
        row("CLOSED-JOB", 2, "   24-1002", QDate(2026, 3, 1));
        row("OPEN-JOB", 2, "   24-1003", QDate(2026, 3, 1));
        // This row has no job and so no matching job record. It must still print, which means the
        // design may not drop transactions that lack a job.
        row("TO-ACCOUNT", 4, "", QDate(2026, 3, 1));
        row("LATE", 4, "", QDate(2026, 3, 10));
        row("SERVICE", 13, "", QDate(2026, 3, 1));
    }
    // The outer parentheses make the date limit apply to all three kinds. Both jobs are named in
    // the list, so only the status test separates them.
    const QString text = printToPdf("IV Transfer to History.crs", {},
        "({ictrans.date} <= Date(2026,3,9)) and ((({ictrans.transactiontype} = 2.00) and {ictrans.job} in "
        "[\"   24-1002\",\"   24-1003\"] and ({MASTER_JCM_R1.JStatus} = 3.00)) or "
        "{ictrans.transactiontype} = 4.00  or {ictrans.transactiontype} = 11.00)");
    for (const char* listed : { "CLOSED-JOB", "TO-ACCOUNT" })
        EXPECT_TRUE(text.contains(listed)) << listed;
    for (const char* left : { "OPEN-JOB", "LATE", "SERVICE" })
        EXPECT_FALSE(text.contains(left)) << left;
}

TEST_F(ShippedDesigns, PurchaseOrderPrintsNumberVendorLinesAndTotals)
{
    addOrders(data_);
    const QString text = printToPdf("PO Purchase Order.crs", { { "PONumber", "000123" } });
    // The total with tax is 1,540.25 + 123.20 = 1,663.45. Rates print with two decimals unless
    // they need more: 12.50 and 7.25, but 0.1250. The payment terms are stored as "30" and print
    // as "Net 30 days".
    for (const char* expected : { "PURCHASE ORDER", "O'Neil \"Best\" Builders", "000123", "05/03/2024",
             "Granite Supply Co", "12 Quarry Road", "Springfield IL 62701", "Riverside Tower site",
             "J. Carter", "CEM-50", "Portland cement 50 kg", "100.00", "BAG", "12.50", "1,250.00", "REBAR-12",
             "7.25", "290.00", "TIE-WIRE", "0.1250", "0.25", "100-200 / 03-100", "Order Total", "1,540.25",
             "Tax Total", "123.20", "Total Including Tax", "1,663.45", "Deliver to gate 2 before 10 am.",
             "1 of 1", "Net 30 days" })
        EXPECT_TRUE(text.contains(expected)) << expected << " missing from:\n" << text.toStdString();
    // Lines in line order, and nothing of the other order.
    EXPECT_LT(text.indexOf("CEM-50"), text.indexOf("REBAR-12"));
    EXPECT_LT(text.indexOf("REBAR-12"), text.indexOf("TIE-WIRE"));
    // The sand line shares its job and cost code with the lines of 000123, so only the order
    // number can keep it out.
    EXPECT_FALSE(text.contains("Washed sand"));
    EXPECT_FALSE(text.contains("Other Vendor"));
}

// Each kind of line shows its own codes: a job line its job, cost code and
// category; an equipment line its equipment and equipment cost code; an
// account line its account, and a value-only line no quantity or rate.
TEST_F(ShippedDesigns, PurchaseOrderShowsTheCodesOfEachLineKind)
{
    addOrders(data_);
    TtbDatabase database;
    database.SetDirectory(data_);
    append(database, "POHEADER", { { "ponumber", "000125" }, { "supplier", "ACME" }, { "supname", "Acme" } });
    const auto line = [&](int number, const QVariantMap& codes, double qty, double rate, double value) {
        QVariantMap values { { "polineno", number }, { "ponumber", "000125" }, { "poline", number },
            { "shortdescription", QStringLiteral("Line %1").arg(number) }, { "origqtyordered", qty },
            { "unitrate", rate }, { "origextendedvalue", value } };
        values.insert(codes);
        append(database, "PODETAIL", values);
    };
    line(11,
        { { "job", "100200" }, { "costcode", "06-10" }, { "category", "MAT" }, { "unitofmeasure", "EA" } },
        120, 6.85, 822);
    line(12, { { "equipment", "EXC-002" }, { "equipcostcode", "01-20" }, { "itemcode", "GREASE" } }, 2, 3.5,
        7);
    line(13, { { "glaccount", "01-10-55000" } }, 0, 0, 150);
    // The longest codes of the sample order stay on one line.
    line(14, { { "job", "241002" }, { "costcode", "06-10-100" }, { "category", "MAT" } }, 120, 6.85, 822);
    // The last expected text spans cost code and category, so it is found only if the long codes
    // were not broken between them.
    const QString text = printToPdf("PO Purchase Order.crs", { { "PONumber", "000125" } });
    for (const char* expected :
        { "100-200 / 06-10 / MAT", "EXC-002 / 01-20", "01-10-55000", "150.00", "822.00", "/ 06-10-100 / MAT" })
        EXPECT_TRUE(text.contains(expected)) << expected << " missing from:\n" << text.toStdString();
    EXPECT_FALSE(text.contains(" - ")) << text.toStdString();
    EXPECT_FALSE(text.contains("0.00 0.00")) << text.toStdString();
    EXPECT_FALSE(text.contains("0.0000")) << text.toStdString();
}

// Each change prints against its order line, under the line's number in the
// order, in the order's line order.
TEST_F(ShippedDesigns, ChangeOrderPrintsItsLinesAgainstTheOrder)
{
    addOrders(data_);
    for (const char* design : { "PO Change Order.crs", "PO Change Order Fax.crs" }) {
        SCOPED_TRACE(design);
        const QString text = printToPdf(design, { { "PONumber", "000123" }, { "CONumber", "    1" } });
        for (const char* expected :
            { "CHANGE ORDER", "000123", "Additional rebar for level 3", "Granite Supply Co", "Rebar 12 mm x 6 m",
                "20.00", "7.5000", "150.00", "12.00", "1,690.00", "1,540.00" })
            EXPECT_TRUE(text.contains(expected)) << expected << " missing from:\n" << text.toStdString();
        // Multiline mode lets the pattern match at the start of any printed line, where the line
        // number stands before the item code. Cement must show 1 although its line id is 2, so a
        // design that prints the id fails.
        const QRegularExpression cement(QStringLiteral("^\\s*1\\s+CEM-50\\s"), QRegularExpression::MultilineOption);
        const QRegularExpression rebar(QStringLiteral("^\\s*2\\s+REBAR-12\\s"), QRegularExpression::MultilineOption);
        // Both matches are required before their positions are compared, because capturedStart
        // gives -1 when nothing matched and the comparison could then pass by accident.
        ASSERT_TRUE(text.contains(cement)) << text.toStdString();
        ASSERT_TRUE(text.contains(rebar)) << text.toStdString();
        EXPECT_LT(cement.match(text).capturedStart(), rebar.match(text).capturedStart());
        // The tie wire is on the order but has no row in the change order.
        EXPECT_FALSE(text.contains("TIE-WIRE"));
    }
}

// The shipped open-orders reports: an order closed by Close Orders
// ("Complete", its revised amount below what was ordered) and a voided one
// are left out; an open order is listed at its revised amount.
TEST_F(ShippedDesigns, OpenOrdersReportsListTheOpenOrdersAtTheirRevisedAmounts)
{
    {
        TtbDatabase database;
        database.SetDirectory(data_);
        const auto order = [&](const char* number, int status, bool voided, double ordered, double revised) {
            append(database, "POHEADER",
                { { "ponumber", number }, { "supplier", "ACME" }, { "supname", "Acme Lumber" },
                    { "job", "   24-1002" }, { "podate", QDate(2026, 3, 2) }, { "postatus", status },
                    { "voided", voided }, { "poorigamount", ordered }, { "porevisedamt", revised },
                    { "podesc", QStringLiteral("Order %1").arg(QLatin1String(number)) } });
        };
        // Status 5 is the closed order. Order 000004 has status 1 and is left out for its voided
        // flag, while 000002 and 000003, with statuses 4 and 2, remain.
        order("000001", 5, false, 1316.0, 777.5);
        order("000002", 4, false, 500.0, 425.25);
        order("000003", 2, false, 90.0, 90.0);
        order("000004", 1, true, 60.0, 60.0);
    }
    const QHash<QString, QString> dates { { "StartDate", "2026,3,1" }, { "EndDate", "2026,3,31" } };
    QHash<QString, QString> byVendor = dates;
    // First and last are the same value, so each range covers exactly one vendor or one job.
    byVendor.insert({ { "FirstVendor", "ACME" }, { "LastVendor", "ACME" } });
    QHash<QString, QString> byJob = dates;
    byJob.insert({ { "FirstJob", "   24-1002" }, { "LastJob", "   24-1002" } });
    for (const auto& [design, parameters] :
        { std::pair { QStringLiteral("PO Open Orders by Vendor.crs"), byVendor },
            std::pair { QStringLiteral("PO Open Orders by Job.crs"), byJob } }) {
        SCOPED_TRACE(design.toStdString());
        const QString text = printToPdf(design, parameters);
        // The total of the two open orders is 425.25 + 90.00 = 515.25. Since 500.00 must not
        // appear, order 000002 cannot be listed at its ordered amount.
        for (const char* listed : { "000002", "425.25", "000003", "90.00", "515.25" })
            EXPECT_TRUE(text.contains(listed)) << listed << " missing from:\n" << text.toStdString();
        for (const char* left : { "000001", "Order 000001", "777.50", "1,316.00", "000004", "500.00" })
            EXPECT_FALSE(text.contains(left)) << left << " in:\n" << text.toStdString();
    }
}

}
