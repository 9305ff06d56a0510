// The invoice file's records byte for byte: the cents rounding, the tax
// split and its limit, an invoice of three kinds of line (two tax types
// whose prorated tax passes the line's, tax of one kind only, a return
// authority, a line of 0, no order line with prorated tax 0), a vendor of
// type 4, a quoted description and implausible dates.
#include <gtest/gtest.h>

#include <QVariantMap>

#include "data/Money.h"
#include "hostexchange/InvoiceFileRecords.h"
#include "tests/hostexchange/RecordSource.h"

namespace {

TEST(RoundToCents, HalvesAwayFromZeroAndFifteenDigits)
{
    struct Case {
        double amount;
        qint64 cents;
    };
    const Case cases[] = {
        { 0.125, 13 }, { -0.125, -13 }, { 0.124, 12 }, { 2.675, 268 }, { 1.005, 101 }, { 0, 0 },
        { 9999999999999.99, 999999999999999 }, { 10000000000000.0, 0 }, { -1e20, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundToCents(c.amount), c.cents) << c.amount;
}

TEST(TLimitTax, SharesNeverPassTheTotalAndTheLastMakesItExact)
{
    TLimitTax limit;
    limit.SetActualTaxTotal(1.00);
    limit.SetLiabilityTaxTotal(-0.50);
    EXPECT_DOUBLE_EQ(limit.AddACTax(false, 0.60), 0.60);
    EXPECT_DOUBLE_EQ(limit.AddACTax(false, 0.60), 0.40) << "the share would pass the total";
    EXPECT_DOUBLE_EQ(limit.AddACTax(true, 0.10), 0.00);
    EXPECT_DOUBLE_EQ(limit.AddLBTax(false, -0.30), -0.30);
    EXPECT_DOUBLE_EQ(limit.AddLBTax(true, -0.10), -0.20) << "the last share takes the rest";
    TLimitTax none;
    EXPECT_EQ(none.AddACTax(true, 5.0), 0.0);
    const TaxShares split = InvoiceFileRecords::SplitTax(40, 20, 61);
    EXPECT_DOUBLE_EQ(split.liability, 61.0 * 20 / 60);
    EXPECT_DOUBLE_EQ(split.actual, 61 - split.liability);
    EXPECT_EQ(InvoiceFileRecords::SplitTax(5, -5, 3).actual, 5) << "nothing to split by";
}

class InvoiceFileRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.dateFormat = QStringLiteral("MM/dd/yyyy");
        settings.useUnits = true;
        settings.sendItems = true;
        settings.taxInUse = true;
        settings.keepsUnits = [](const QString&, const QString& category) { return category == QLatin1String("MAT"); };
        settings.taxRate = [](const QString& type) { return type == QLatin1String("GST") ? 5.0 : type == QLatin1String("PST") ? 7.0 : 0.0; };
    }
    TtbTable& record(const char* table, const QVariantMap& values) { return source.record(table, values); }
    // The line's records as the send writes them, its INVTAX records ranged on it.
    QStringList lineRecords(TtbTable& line)
    {
        QStringList records;
        if (const std::optional<QString> distribution = InvoiceFileRecords::distribution(line, settings))
            records << *distribution;
        const int lineNo = line.FieldByName(QStringLiteral("invoicelineno")).AsInteger();
        TtbTable& taxes = source.open("invtax");
        taxes.SetIndexFieldNames(QStringLiteral("invoicelineno"));
        taxes.SetRange({ lineNo }, { lineNo });
        records << InvoiceFileRecords::taxes(line, taxes, settings);
        return records;
    }

    RecordSource source { QStringLiteral("invoicerecords") };
    InvoiceFileSettings settings;
    const QString gl = QString(14, u' ') + QStringLiteral("01105500000");
};

TEST_F(InvoiceFileRecordsTest, InvoiceLinesAndTaxes)
{
    // Two tax types whose prorated tax (0.50 + 0.70) passes the line's 1.00:
    // the second gets the rest, and the last shares make the totals exact.
    record("invtax", { { "invoicelineno", 1 }, { "TaxType", "GST" }, { "ActualTax", 25.0 }, { "LiabilityTa", 12.5 } });
    record("invtax", { { "invoicelineno", 1 }, { "TaxType", "PST" }, { "ActualTax", 15.0 }, { "LiabilityTa", 7.5 } });
    TtbTable& taxed = record("apintrans",
        { { "invoicelineno", 1 }, { "invoiceno", "INV-77" }, { "supplier", "ACME" }, { "ponumber", "1001" },
            { "poline", 2 }, { "job", "24-1002" }, { "costcode", "06-10-100" }, { "category", "MAT" },
            { "itemcode", "LUMBER-2X6-10FT" }, { "glaccount", "01-10-55000.00" }, { "taxgroup", "ST" },
            { "qtyreceived", 120.0 }, { "rate", 6.85 }, { "valuereceived", 822.0 }, { "prorateamount", 10.0 },
            { "tax", 60.0 }, { "taxAC", 40.0 }, { "taxLB", 20.0 }, { "proratetaxamt", 1.0 },
            { "description", "2x6x10 SPF \"framing\" lumber, #2 grade" } });
    EXPECT_EQ(lineRecords(taxed),
        (QStringList {
            "APDF,1001,2,,,24-1002,,06-10-100,MAT,\"LUMBER-2X6\",," + gl
                + ",,0.00,ST,120,6.8500,872.67,40.67,20.33,,0.00,0.00,F,,,,,,,,\"2x6x10 SPF ''framing'' lumber \",\"\",",
            "APTXF,GST,25.33,12.67",
            "APTXF,PST,15.34,7.66",
        }));

    // Tax of one kind only, on a return authority's line: no tax records,
    // no order; an equipment without its cost code is left out. Its
    // description, copied from a rich line and cut, goes as plain text.
    record("invtax", { { "invoicelineno", 2 }, { "TaxType", "GST" }, { "ActualTax", 5.0 } });
    TtbTable& returned = record("apintrans",
        { { "invoicelineno", 2 }, { "invoiceno", "INV-77" }, { "supplier", "ACME" }, { "ponumber", "RA-5" },
            { "poline", 1 }, { "equipment", "EXC-002" }, { "glaccount", "01-10-55000.00" }, { "qtyreceived", 2.0 },
            { "rate", 50.0 }, { "valuereceived", 100.0 }, { "taxAC", 5.0 }, { "description", "<html><body><p>Return credit</p>" } });
    EXPECT_EQ(lineRecords(returned),
        (QStringList { "APDF,,,,,,,,,,," + gl
            + ",,0.00,,2,50.0000,105.00,5.00,0.00,,0.00,0.00,F,,,,,,,,\"Return credit\",\"\"," }));

    TtbTable& nothing = record("apintrans", { { "invoicelineno", 3 }, { "invoiceno", "INV-77" }, { "supplier", "ACME" } });
    EXPECT_TRUE(lineRecords(nothing).isEmpty());

    // No order line and no prorated tax: the tax records carry the stored tax only.
    record("invtax", { { "invoicelineno", 4 }, { "TaxType", "GST" }, { "ActualTax", 3.0 }, { "LiabilityTa", 3.0 },
                         { "ProrateAC", 0.1 }, { "ProrateLB", 0.2 } });
    TtbTable& equipment = record("apintrans",
        { { "invoicelineno", 4 }, { "invoiceno", "INV-77" }, { "supplier", "ACME" }, { "ponumber", "1001" },
            { "equipment", "EXC-002" }, { "equipcostcode", "01-200" }, { "valuereceived", 50.0 },
            { "taxAC", 3.0 }, { "taxLB", 3.0 }, { "eqodometer", 1234.5 }, { "retention", 2.5 },
            { "approvalid", "APPROVER-LONGNAME" }, { "description", "Grease <EP2> tubes" } });
    EXPECT_EQ(lineRecords(equipment),
        (QStringList {
            "APDF,,,EXC-002,01-200,,,,,,,,,0.00,,0,,53.00,3.00,3.00,,2.50,0.00,F,,,,,,,1234.50,\"Grease EP2 tubes\",\"APPROVER-L\",",
            "APTXF,GST,3.10,3.20",
        }));

    qint64 lines = 0;
    qint64 tax = 0;
    for (TtbTable* line : { &taxed, &returned, &nothing, &equipment }) {
        lines += InvoiceFileRecords::LineCents(*line);
        tax += RoundToCents(InvoiceFileRecords::LineTaxShares(*line).actual);
    }
    TtbTable& header = record("apinhead",
        { { "supplier", "ACME" }, { "invoiceno", "INV-77" },
            { "description", "Steel \"A\" grade rebar and ties for east wall" }, { "discount", 1.5 },
            { "invdate", QDate(2026, 5, 20) }, { "datereceived", QDate(1989, 12, 31) },
            { "paymentdate", QDate(2026, 6, 19) }, { "accountingdate", QDate(2026, 5, 31) } });
    EXPECT_EQ(InvoiceFileRecords::invoice(header, lines, tax, false, settings),
        QStringLiteral("APIF,ACME,\"INV-77\",\"Steel ''A'' grade rebar and ti\",1030.67,48.67,1.50,0.00,"
                       "05/20/2026,,,06/19/2026,05/31/2026,,,"));
}

TEST_F(InvoiceFileRecordsTest, TaxTypeTheHostLacksCountsAtRateZero)
{
    // GST's 0.50 of prorated tax, then a type the host lacks (rate 0): the
    // last share still takes the rest of the line's 1.00.
    record("invtax", { { "invoicelineno", 7 }, { "TaxType", "GST" } });
    record("invtax", { { "invoicelineno", 7 }, { "TaxType", "GONE" } });
    TtbTable& line = record("apintrans",
        { { "invoicelineno", 7 }, { "invoiceno", "INV-78" }, { "supplier", "ACME" }, { "valuereceived", 100.0 },
            { "prorateamount", 10.0 }, { "tax", 6.0 }, { "taxAC", 3.0 }, { "taxLB", 3.0 }, { "proratetaxamt", 1.0 } });
    const QStringList records = lineRecords(line);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[1], QStringLiteral("APTXF,GST,0.25,0.25"));
    EXPECT_EQ(records[2], QStringLiteral("APTXF,GONE,0.25,0.25"));
}

TEST_F(InvoiceFileRecordsTest, OneTimeVendorAndUnitsWithoutJobCost)
{
    TtbTable& header = record("apinhead",
        { { "supplier", "900" }, { "invoiceno", "H-12" }, { "vendorname", "Jo's Hauling" },
            { "vendoradd1", "4 Quarry Rd" }, { "vendorcity", "Springdale" }, { "vendorstate", "OR" },
            { "vendorzip", "97477" } });
    EXPECT_EQ(InvoiceFileRecords::invoice(header, 12345, 0, true, settings),
        QStringLiteral("APIF,900,\"H-12\",\"\",123.45,0.00,0.00,0.00,,,,,,,,\"Jo's Hauling\",\"4 Quarry Rd\",\"\","
                       "\"Springdale\",\"OR\",\"97477\","));

    // Without job cost a line with a job keeps no units; billing items go only with a cost code.
    settings.keepsUnits = {};
    settings.useUnits = false;
    TtbTable& line = record("apintrans",
        { { "invoicelineno", 9 }, { "invoiceno", "H-12" }, { "supplier", "900" }, { "job", "24-1002" },
            { "itemcode", "HAUL" }, { "qtyreceived", 3.0 }, { "valuereceived", 123.45 } });
    EXPECT_EQ(*InvoiceFileRecords::distribution(line, settings),
        QStringLiteral("APDF,,,,,24-1002,,,,,,,,0.00,,,,123.45,0.00,0.00,,0.00,0.00,F,,,,,,,,\"\",\"\","));
}

}
