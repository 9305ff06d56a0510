/*
 * Runs a purchase order design against tables held in memory and checks what comes out at each
 * stage. A design is parsed from JSON text, run with a request that carries parameters and perhaps
 * a selection, and gives a rendered report. That report holds data lines, which most exports are
 * compared with by their cell texts, and laid out pages, which show page breaks, footers and group
 * marks. The last tests check the error code of each kind of bad input and the content of each
 * exported file type.
 */
#include "platform/report/ReportRun.h"

#include <gtest/gtest.h>

#include <QFile>

#include "platform/report/FormulaText.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportExport.h"
#include "platform/sheet/Workbook.h"
#include "tests/platform/report/PdfText.h"
#include "tests/support/TestSupport.h"

using namespace report;

namespace {

// A small order document: one page per order, lines in detail, totals at the end.
const char* const kOrderDesign = R"json({
  "format": "quorvel-report-design", "version": 1,
  "title": "Purchase Order", "keywords": "PO Forms",
  "parameters": [ { "name": "PONumber", "type": "string" } ],
  "tables": [
    { "alias": "poheader", "name": "POHEADER" },
    { "alias": "podetail", "name": "PODETAIL", "linkTo": "poheader", "link": [["ponumber", "ponumber"]],
      "orderBy": ["poline"] },
    { "alias": "vendor", "name": "VENDORS", "linkTo": "poheader", "link": [["code", "supplier"]], "records": "one" }
  ],
  "selection": "{poheader.ponumber} = {?PONumber}",
  "formulas": [ { "name": "KQCOMPANY", "text": "\"Acme Building\"" } ],
  "groups": [ { "by": "{poheader.ponumber}", "newPage": true, "resetPageNumber": true,
    "header": { "height": 20, "objects": [
      { "type": "field", "value": "{@KQCOMPANY}", "x": 0, "y": 0, "w": 100, "h": 6, "font": { "size": 14, "bold": true } },
      { "type": "field", "value": "\"Order \" + {poheader.ponumber}", "x": 110, "y": 0, "w": 80, "h": 6, "align": "right" },
      { "type": "field", "value": "{vendor.name}", "x": 0, "y": 8, "w": 100, "h": 5 },
      { "type": "field", "value": "{poheader.podate}", "x": 110, "y": 8, "w": 80, "h": 5, "align": "right" }
    ] },
    "footer": { "height": 10, "objects": [
      { "type": "text", "text": "Total", "x": 110, "y": 2, "w": 40, "h": 5 },
      { "type": "field", "name": "total", "value": "Sum({podetail.origextendedvalue})", "x": 150, "y": 2, "w": 40, "h": 5, "align": "right" }
    ] } } ],
  "sections": {
    "pageFooter": { "height": 8, "objects": [
      { "type": "field", "value": "\"Page \" + ToText(PageNumber, 0) + \" of \" + ToText(TotalPageCount, 0)",
        "x": 0, "y": 2, "w": 190, "h": 5, "align": "center" } ] },
    "details": { "height": 6, "objects": [
      { "type": "field", "value": "{podetail.itemcode}", "x": 0, "y": 0, "w": 30, "h": 5 },
      { "type": "field", "value": "{podetail.description}", "x": 32, "y": 0, "w": 70, "h": 5, "canGrow": true },
      { "type": "field", "value": "{podetail.origqtyordered}", "x": 104, "y": 0, "w": 20, "h": 5, "align": "right",
        "format": { "decimals": 0 } },
      { "type": "field", "value": "{podetail.unitofmeasure}", "x": 126, "y": 0, "w": 14, "h": 5 },
      { "type": "field", "value": "{podetail.unitrate}", "x": 140, "y": 0, "w": 20, "h": 5, "align": "right" },
      { "type": "field", "value": "{podetail.origextendedvalue}", "x": 160, "y": 0, "w": 30, "h": 5, "align": "right" }
    ] }
  }
})json";

// Two orders from the same vendor: 000122 with one line of 150.00, and 000123 with lines of
// 1,250.00 and 290.00. Each call builds a new source, so the read counts and last conditions it
// records start afresh in each test.
MemoryRowSource orderData()
{
    MemoryRowSource source;
    source.addTable("POHEADER", { "ponumber", "supplier", "podate" });
    source.addTable("PODETAIL",
        { "ponumber", "poline", "itemcode", "description", "origqtyordered", "unitofmeasure", "unitrate",
            "origextendedvalue" });
    source.addTable("VENDORS", { "code", "name" });
    source.addRecord("VENDORS", { { "code", "V100" }, { "name", "Granite Supply Co" } });
    source.addRecord(
        "POHEADER", { { "ponumber", "000122" }, { "supplier", "V100" }, { "podate", QDate(2024, 5, 2) } });
    source.addRecord(
        "POHEADER", { { "ponumber", "000123" }, { "supplier", "V100" }, { "podate", QDate(2024, 5, 3) } });
    // Stored out of line order: the design orders them.
    source.addRecord("PODETAIL",
        { { "ponumber", "000123" }, { "poline", 2 }, { "itemcode", "REBAR-12" },
            { "description", "Rebar 12 mm" }, { "origqtyordered", 40.0 }, { "unitofmeasure", "EA" },
            { "unitrate", 7.25 }, { "origextendedvalue", 290.0 } });
    source.addRecord("PODETAIL",
        { { "ponumber", "000123" }, { "poline", 1 }, { "itemcode", "CEM-50" },
            { "description", "Portland cement 50 kg" }, { "origqtyordered", 100.0 },
            { "unitofmeasure", "BAG" }, { "unitrate", 12.5 }, { "origextendedvalue", 1250.0 } });
    source.addRecord("PODETAIL",
        { { "ponumber", "000122" }, { "poline", 1 }, { "itemcode", "SAND" }, { "description", "Sand" },
            { "origqtyordered", 5.0 }, { "unitofmeasure", "T" }, { "unitrate", 30.0 },
            { "origextendedvalue", 150.0 } });
    return source;
}

// Parses anew on each call, so a test may change its design without touching another's. The text
// comes from memory; the file name is only passed along with it.
Design orderDesign() { return parseDesign(kOrderDesign, "order.crs"); }

RunRequest orderRequest(const QString& number)
{
    RunRequest request;
    request.parameters.insert("ponumber", number); // names are case-insensitive
    request.printDate = QDate(2024, 6, 1);
    return request;
}

// Gives one string for each data line of the named section, its cells joined by a bar, in the
// order the report holds them. It reads the data lines and not the pages, so page breaks and
// positions play no part. A section that printed nothing gives an empty list.
QStringList lineTexts(const RenderedReport& report, const QString& section)
{
    QStringList lines;
    for (const DataLine& line : report.dataLines) {
        if (line.section != section)
            continue;
        QStringList cells;
        for (const DataCell& cell : line.cells)
            cells << cell.text;
        lines << cells.join('|');
    }
    return lines;
}

// Fails the test both when the action throws nothing and when the error's number is another one.
// Only EReportError is caught: an exception of another type leaves the function and fails the
// whole test. The text in what tells apart the many calls made from one test.
void expectCode(const std::function<void()>& action, ReportErrorCode code, const char* what)
{
    try {
        action();
        ADD_FAILURE() << "no error: " << what;
    } catch (const EReportError& error) {
        EXPECT_EQ(error.number(), static_cast<int>(code)) << what << ": " << error.engineText().toStdString();
    }
}

}

TEST(ReportRun, OrderDocumentPrintsTheSelectedOrderWithItsLinesAndTotal)
{
    MemoryRowSource source = orderData();
    const RenderedReport report = runReport(orderDesign(), source, orderRequest("000123"));

    // Cells come by their left edge and then from the top, not in the design's order: company and
    // vendor at x 0, then order number and date at x 110. The design lists the order number before
    // the vendor.
    EXPECT_EQ(lineTexts(report, "Group Header 1"),
        QStringList({ "Acme Building|Granite Supply Co|Order 000123|05/03/2024" }));
    EXPECT_EQ(lineTexts(report, "Details"),
        QStringList({ "CEM-50|Portland cement 50 kg|100|BAG|12.50|1,250.00",
            "REBAR-12|Rebar 12 mm|40|EA|7.25|290.00" }));
    // 1,250.00 + 290.00; the 150.00 of order 000122 must not be in the sum.
    EXPECT_EQ(lineTexts(report, "Group Footer 1"), QStringList({ "Total|1,540.00" }));
    ASSERT_EQ(report.pages.size(), 1u);

    // The order number reached the source as a key condition, not as a scan.
    ASSERT_EQ(source.lastConditions("POHEADER").size(), 1u);
    EXPECT_EQ(source.lastConditions("POHEADER")[0].values, QVariantList({ "000123" }));
    // The vendor lookup ran once per vendor, not once per line.
    EXPECT_EQ(source.readCount("VENDORS"), 1);

    // The same report goes through the PDF writer and back to text, which also covers the page
    // footer: its total page count is known only once all pages are laid out.
    const QString path = testsupport::freshDir("po") + "/order.pdf";
    exportReport(report, ExportFormat::Pdf, path);
    const QString text = testsupport::pdfText(path);
    for (const char* expected : { "Acme Building", "Order 000123", "Granite Supply Co", "CEM-50",
             "Portland cement 50 kg", "1,250.00", "REBAR-12", "290.00", "Total", "1,540.00", "Page 1 of 1" })
        EXPECT_TRUE(text.contains(expected)) << expected << " missing from:\n" << text.toStdString();
    EXPECT_FALSE(text.contains("000122"));
}

TEST(ReportRun, EachGroupStartsAPageAndCountsItsOwnPages)
{
    Design design = orderDesign();
    // With no selection both orders print. The selection was the one place that used the PONumber
    // parameter, so the value passed below has no effect.
    design.selection = Formula {};
    // Column headings as an inner group that repeats on every page of the order.
    Group headings;
    // The inner group has the same key as the outer one, so each order opens exactly one of each
    // and their headers print together.
    headings.key.by.text = "{poheader.ponumber}";
    headings.repeatHeader = true;
    headings.header.height = 6;
    ReportObject heading;
    heading.text = "Item";
    heading.rect = QRectF(0, 0, 30, 5);
    headings.header.objects.push_back(heading);
    design.groups.push_back(headings);
    // The selection and the groups were changed after parsing, so the design is compiled before it
    // runs.
    design.compile();
    // A description long enough to run over two pages, split by lines.
    MemoryRowSource source = orderData();
    QStringList words;
    for (int i = 1; i <= 200; ++i)
        words << QString("Line%1 of the long memo text").arg(i);
    source.addRecord("PODETAIL",
        { { "ponumber", "000122" }, { "poline", 2 }, { "itemcode", "SPEC" },
            { "description", words.join('\n') }, { "origqtyordered", 1.0 } });
    const RenderedReport report = runReport(design, source, orderRequest("unused"));

    // Footers are picked out by how their text starts. The long description cannot be mistaken for
    // one, as its lines start with "Line".
    QStringList footers;
    for (const RenderedPage& page : report.pages) {
        for (const PageItem& item : page.items) {
            if (item.kind == PageItem::Kind::Text && !item.lines.isEmpty()
                && item.lines[0].startsWith("Page "))
                footers << item.lines[0];
        }
    }
    ASSERT_GE(footers.size(), 3);
    // Order 000123 has two short lines and fits on one page, which the "Page 1 of 1" check below
    // confirms; the other pages belong to 000122. With five footers, for example, the first would
    // read "Page 1 of 4".
    const int firstOrderPages = static_cast<int>(footers.size()) - 1;
    for (const RenderedPage& page : report.pages) {
        // The whole item must be the one line "Item", so longer texts that contain the word do not
        // count as a heading.
        const bool headed = std::any_of(page.items.begin(), page.items.end(),
            [](const PageItem& item) { return item.lines == QStringList({ "Item" }); });
        EXPECT_TRUE(headed);
    }
    EXPECT_EQ(footers.front(), QString("Page 1 of %1").arg(firstOrderPages));
    EXPECT_EQ(footers.back(), "Page 1 of 1");
    // The group tree's marks: each order and its headings group, on the page
    // where they start.
    ASSERT_EQ(report.groups.size(), 4u);
    EXPECT_EQ(std::vector<int>({ report.groups[0].level, report.groups[1].level, report.groups[2].level,
                  report.groups[3].level }),
        std::vector<int>({ 0, 1, 0, 1 }));
    EXPECT_EQ(report.groups[0].page, 0);
    // Page marks count from 0, so the second order's first page has the same number as the first
    // order has pages.
    EXPECT_EQ(report.groups[2].page, firstOrderPages);
    EXPECT_EQ(report.groups[0].caption, "000122");
    EXPECT_NE(report.groups[2].caption, report.groups[0].caption);
    // Every line of the long text is printed once, in order.
    QStringList printed;
    for (const RenderedPage& page : report.pages) {
        for (const PageItem& item : page.items) {
            for (const QString& line : item.lines) {
                // Keeps the first word, such as "Line17". If a line were wrapped, its second part
                // would not start with "Line" and so would not be counted twice. A line lost or
                // repeated at a page break changes the count of 200.
                if (line.startsWith("Line"))
                    printed << line.section(' ', 0, 0);
            }
        }
    }
    ASSERT_EQ(printed.size(), 200);
    EXPECT_EQ(printed.front(), "Line1");
    EXPECT_EQ(printed.back(), "Line200");
}

TEST(ReportRun, CallerSelectionReplacesTheDesignsAndEmptyResultStillPrints)
{
    MemoryRowSource source = orderData();
    RunRequest request = orderRequest("000123");
    // The parameter still says 000123, so printing order 000122 shows that the design's own
    // selection was replaced and not combined with this one.
    request.selection = "{poheader.ponumber} in [\"000122\"]";
    const RenderedReport report = runReport(orderDesign(), source, request);
    EXPECT_EQ(lineTexts(report, "Details"), QStringList({ "SAND|Sand|5|T|30.00|150.00" }));

    // The value contains a quote and a bracket that would close the list if put in as they are,
    // and "or true" would then select both orders. stringList has to keep it a single string,
    // which equals no order number, so no details print.
    request.selection
        = fieldReference("poheader", "ponumber") + " in " + stringList({ "000122\"] or true or [\"" });
    const RenderedReport none = runReport(orderDesign(), source, request);
    EXPECT_TRUE(lineTexts(none, "Details").isEmpty());
    // A run that finds no records still gives one page, so there is something to preview or
    // export.
    EXPECT_EQ(none.pages.size(), 1u);
}

TEST(ReportRun, EngineErrorsCarryTheirNumbers)
{
    MemoryRowSource source = orderData();
    const QString folder = testsupport::freshDir("designs");
    expectCode([&] { loadDesign(folder + "/missing.crs"); }, ReportErrorCode::DesignNotFound, "missing file");
    expectCode([&] { parseDesign("{ not json", "x.crs"); }, ReportErrorCode::DesignDamaged, "not JSON");
    // Valid JSON with another format name gets the same code as text that is not JSON at all.
    expectCode([&] { parseDesign(R"({"format":"other","version":1})", "x.crs"); },
        ReportErrorCode::DesignDamaged, "foreign format");
    // The broken designs are made by replacing a piece of the good one. If the piece were no
    // longer found, the design would stay valid and expectCode would report that no error came, so
    // such a test cannot pass unnoticed.
    QByteArray badSort = kOrderDesign;
    badSort.replace(R"("newPage": true)", R"("order": "sideways")");
    expectCode([&] { parseDesign(badSort, "x.crs"); }, ReportErrorCode::SortDirection, "sort direction");
    QByteArray badFormula = kOrderDesign;
    // Removes the closing quote inside the formula while the JSON string around it stays well
    // formed, so the error comes from the formula and not from the JSON reader.
    badFormula.replace(R"("\"Acme Building\"")", R"("\"Acme Building")");
    expectCode([&] { parseDesign(badFormula, "x.crs"); }, ReportErrorCode::FormulaError, "formula");

    expectCode([&] { runReport(orderDesign(), source, RunRequest()); }, ReportErrorCode::ParameterInvalid,
        "missing parameter");
    Design dated = orderDesign();
    // The value 000123 is not a date, so the run is refused although the parameter is given.
    dated.parameters[0].type = ParameterType::Date;
    expectCode([&] { runReport(dated, source, orderRequest("000123")); }, ReportErrorCode::ParameterInvalid,
        "parameter of the wrong type");
    QByteArray unknownField = kOrderDesign;
    unknownField.replace("{vendor.name}", "{vendor.nickname}");
    // Parsing is part of the action, so the mismatch may be raised at either step; the source
    // knows the vendor table but not this field.
    expectCode([&] { runReport(parseDesign(unknownField, "x.crs"), source, orderRequest("000123")); },
        ReportErrorCode::DatabaseMismatch, "unknown field");
    MemoryRowSource empty;
    expectCode([&] { runReport(orderDesign(), empty, orderRequest("000123")); },
        ReportErrorCode::DatabaseMismatch, "unknown table");
    // A selection in the request is not part of the parsed design, so its syntax error shows up
    // only when the report runs.
    RunRequest badSelection = orderRequest("000123");
    badSelection.selection = "{poheader.ponumber} in [";
    expectCode([&] { runReport(orderDesign(), source, badSelection); }, ReportErrorCode::FormulaError,
        "selection that does not parse");
}

TEST(ReportRun, EveryExportTypeWritesAReadableFile)
{
    MemoryRowSource source = orderData();
    const RenderedReport report = runReport(orderDesign(), source, orderRequest("000123"));
    const QString folder = testsupport::freshDir("exports");
    // Indexes 0 to 9 each have a format, which is why it is dereferenced without a check; index
    // 12, tested after the loop, has none. The switch follows the format and not the index, so the
    // order of the types is free to change here.
    for (int index = 0; index <= 9; ++index) {
        const ExportType& type = exportType(index);
        const QString path = folder + "/report." + type.extension;
        exportReport(report, *type.format, path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        SCOPED_TRACE(type.extension.toStdString());
        switch (*type.format) {
        case ExportFormat::Csv:
            // Cells hold the formatted text, so the quotes are needed: without them 1,250.00 would
            // split into two columns at its comma.
            EXPECT_TRUE(bytes.contains(
                "\"CEM-50\",\"Portland cement 50 kg\",\"100\",\"BAG\",\"12.50\",\"1,250.00\"\r\n"));
            break;
        case ExportFormat::TabSeparated:
            EXPECT_TRUE(bytes.contains("CEM-50\tPortland cement 50 kg\t100\tBAG\t12.50\t1,250.00\r\n"));
            break;
        case ExportFormat::PlainText: {
            const QString text = QString::fromUtf8(bytes);
            // Columns are padded with spaces to keep their layout, so the number of spaces between
            // them is left open.
            EXPECT_TRUE(
                text.contains(QRegularExpression("CEM-50 +Portland cement 50 kg +100 +BAG +12.50 +1,250.00")))
                << text.toStdString();
            break;
        }
        case ExportFormat::RichText:
        case ExportFormat::WordDocument:
            // Both types are written as RTF. The data has no braces of its own, so equal counts
            // mean that each group opened is also closed.
            EXPECT_TRUE(bytes.startsWith("{\\rtf1"));
            EXPECT_TRUE(bytes.contains("Portland cement 50 kg"));
            EXPECT_EQ(bytes.count('{'), bytes.count('}'));
            break;
        case ExportFormat::Lotus:
            // Checking the fixed bytes at both ends catches a file that was cut short. The
            // apostrophe is the prefix Lotus puts before a left-aligned label.
            EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("000002000604")));
            EXPECT_TRUE(bytes.contains("'Portland cement 50 kg"));
            EXPECT_TRUE(bytes.endsWith(QByteArray::fromHex("01000000")));
            break;
        case ExportFormat::Html:
            EXPECT_TRUE(bytes.startsWith("<!DOCTYPE HTML"));
            EXPECT_TRUE(bytes.contains(">Portland cement 50 kg</div>"));
            break;
        case ExportFormat::Pdf:
            EXPECT_TRUE(testsupport::pdfText(path).contains("Portland cement 50 kg"));
            break;
        case ExportFormat::Xml:
            EXPECT_TRUE(bytes.contains("<Field name=\"description\">Portland cement 50 kg</Field>"));
            break;
        case ExportFormat::Excel: {
            sheet::Workbook book = sheet::Workbook::open(path);
            const sheet::Worksheet& sheet = book.sheet(0);
            EXPECT_EQ(sheet.name(), "Purchase Order");
            EXPECT_EQ(sheet.text(1, 2), "description");
            // Row 1 holds the field names, and lines such as the group header may come before the
            // details, so the row is searched for. If it is missing, the loop stops one past the
            // last row and the next check fails.
            int row = 2;
            while (row <= sheet.lastRow() && sheet.text(row, 1) != "CEM-50")
                ++row;
            EXPECT_EQ(sheet.text(row, 2), "Portland cement 50 kg");
            // The cell holds a real number that can be calculated with, while its text keeps the
            // report's format.
            EXPECT_EQ(sheet.value(row, 6), QVariant(1250.0));
            EXPECT_EQ(sheet.text(row, 6), "1,250.00");
            break;
        }
        }
    }
    EXPECT_EQ(exportType(12).extension, "PRN");
    EXPECT_FALSE(exportType(12).format.has_value());
    EXPECT_EQ(exportType(9).filter, "XML (*.XML)|*.XML");
}
