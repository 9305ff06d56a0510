// The commitment file's records byte for byte: the number forms, the
// cleaning rules, the C record in its 26-, 10- and 91-field forms, the CI
// variants, CCO and CCOI, and the refusal of a bare field that would split
// the record.
#include <gtest/gtest.h>

#include <QVariantMap>

#include "hostexchange/CommitmentRecords.h"
#include "hostexchange/ImportRecord.h"
#include "tests/hostexchange/RecordSource.h"

namespace {

// Compares the text of commitment records with literal strings, working up from the parts to the
// whole. First come the number, cleaning and date forms, then the record builder that quotes or
// refuses fields, then the C, CI, CCO and CCOI records made from table rows. The record tests
// share a fixture with a fixed current time and made-up retention and unit rules, so that dates
// and amounts come out the same on any day. Some tests change the settings half way, and the
// expectations after that point depend on the change.
TEST(ImportForms, NumberForms)
{
    struct Case {
        QString got;
        QString expected;
    };
    // number() keeps 15 significant digits and general8() 8, so 123456789 becomes 1.2345679E8
    // while 12345678.9 still fits as 12345679. Small values turn to exponent form below 0.00001.
    // fixed() rounds halves away from zero by the decimal value: 2.675 is stored slightly below
    // that in binary, yet gives 2.68. A negative value that rounds to nothing loses its sign, as
    // -0.004 does.
    const Case cases[] = {
        { ImportForms::number(1234.5), "1234.5" },
        { ImportForms::number(-0.25), "-0.25" },
        { ImportForms::number(0), "0" },
        { ImportForms::number(100), "100" },
        { ImportForms::number(0.00001), "0.00001" },
        { ImportForms::number(0.000001), "1E-6" },
        { ImportForms::number(1e16), "1E16" },
        { ImportForms::number(0.1 + 0.2), "0.3" },
        { ImportForms::general8(99.99), "99.99" },
        { ImportForms::general8(123456789), "1.2345679E8" },
        { ImportForms::general8(12345678.9), "12345679" },
        { ImportForms::fixed(1234.5, 2), "1234.50" },
        { ImportForms::fixed(2.675, 2), "2.68" },
        { ImportForms::fixed(-2.675, 2), "-2.68" },
        { ImportForms::fixed(6.85, 4), "6.8500" },
        { ImportForms::fixed(0.004, 2), "0.00" },
        { ImportForms::fixed(-0.004, 2), "0.00" },
        { ImportForms::fixed(-0.05, 4), "-0.0500" },
        { ImportForms::fixed(-1.5, 0), "-2" },
        { ImportForms::fixed(123456789012.345, 2), "123456789012.35" },
        { ImportForms::number(-1.5e-7), "-1.5E-7" },
        { ImportForms::number(-123456789012345678.0), "-1.23456789012346E17" },
        // Whole numbers at the edge of the precision: written whole up to its
        // digits, in exponent form from the next power of ten.
        { ImportForms::number(-100), "-100" },
        { ImportForms::number(999999999999999), "999999999999999" },
        { ImportForms::number(1e15), "1E15" },
        { ImportForms::general8(99999999), "99999999" },
        { ImportForms::general8(-100000000), "-1E8" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(ImportForms, CleaningRulesAndDates)
{
    // The comma, semicolon and angle brackets are dropped and each double quote becomes two
    // apostrophes, while the ampersand and the percent sign stay.
    EXPECT_EQ(ImportForms::headerClean(QStringLiteral("Bolts, \"hex\" <M8> & nuts; 50%"), 100),
        QStringLiteral("Bolts ''hex'' M8 & nuts 50%"));
    EXPECT_EQ(ImportForms::headerClean(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
    // The line form also drops parentheses, and a line break goes without leaving a space, which
    // is why PVC and sch run together.
    EXPECT_EQ(ImportForms::lineClean(QStringLiteral("2\" pipe, (PVC)\nsch 40")), QStringLiteral("2'' pipe PVCsch 40"));
    // Line text is cut at 380 characters.
    EXPECT_EQ(ImportForms::lineClean(QString(400, u'x')).size(), 380);
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
    const QString format = QStringLiteral("MM/dd/yyyy");
    // The limit is exclusive: 999 days before 1 June 2026 is 6 September 2023 and is written,
    // while a date exactly 1000 days back gives an empty field, as does a null date.
    EXPECT_EQ(ImportForms::recentDate(now.addDays(-999), 1000, now, format), QStringLiteral("09/06/2023"));
    EXPECT_EQ(ImportForms::recentDate(now.addDays(-1000), 1000, now, format), QString());
    EXPECT_EQ(ImportForms::recentDate(QDateTime(), 1000, now, format), QString());
}

TEST(ImportRecord, QuotedFieldsCannotEndTheRecordAndBareOnesRefuse)
{
    ImportRecord record(QStringLiteral("CI"), QStringLiteral("order 7"));
    // Each field is followed by its own comma, so the empty last one shows as two commas at the
    // end. The carriage return and the line feed each become a space, hence the two spaces before
    // c.
    record.quoted(QStringLiteral("a \"b\"\r\nc")).bare(QStringLiteral("x")).empty();
    EXPECT_EQ(record.line(), QStringLiteral("CI,\"a ''b''  c\",x,,"));
    try {
        // A bare field has no quotes to hold a comma, so AC,ME would be read as two fields and
        // shift all that follow. The refusal has to name the order given to the constructor, so
        // that the user can find it.
        ImportRecord(QStringLiteral("C"), QStringLiteral("order 7")).bare(QStringLiteral("AC,ME"));
        FAIL() << "a comma in a bare field was written";
    } catch (const ESendRefused& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("order 7"))) << e.message().toStdString();
    }
}

class CommitmentRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.dateFormat = QStringLiteral("MM/dd/yyyy");
        settings.now = now;
        settings.useUnits = true;
        // Ignores case and surrounding blanks, so both R100 on the orders and r100 on the lines
        // find the rate. Other codes give 0.
        settings.retention = [](const QString& code) { return code.trimmed().compare(QLatin1String("r100"), Qt::CaseInsensitive) == 0 ? 100.0 : 0.0; };
        settings.keepsUnits = [](const QString&, const QString& category) { return category == QLatin1String("MAT"); };
    }
    TtbTable& record(const char* table, const QVariantMap& values) { return source.record(table, values); }

    // A fixed moment that the settings copy. The ages in the tests are counted back from it, so
    // the expected dates do not change with the day of the run.
    const QDateTime now { QDate(2026, 6, 1), QTime(12, 0) };
    RecordSource source { QStringLiteral("records") };
    CommitmentFileSettings settings;
};

TEST_F(CommitmentRecordsTest, OrderRecords)
{
    const QDate day(2026, 5, 20);
    // Several values are chosen to meet a limit: the zip code is cut to 10 characters, the
    // requester to 15, and the delivery date is 1199 days old, the last age that is still written.
    const QVariantMap order { { "ponumber", "1001" }, { "potype", "1" }, { "podesc", "Framing \"lot\" #2; east" },
        { "supplier", "ACME" }, { "podate", day }, { "retrule", "R100" }, { "supadd1", "1 Main St" },
        { "supadd3", "Springdale" }, { "supaddstate", "OREG" }, { "supaddzip", "97477-1203X" },
        { "requestedby", "Pat Quinn of site 4" }, { "paymentterms", "NET30" }, { "shipvia", "Truck" },
        { "fob", "Site" }, { "deliverydate", now.addDays(-1199) } };
    EXPECT_EQ(CommitmentRecords::commitment(record("poheader", order), nullptr, settings),
        QStringLiteral("C,1001,2,\"Framing ''lot'' #2 east\",ACME,05/20/2026,100,1,0,1,\"1 Main St\",\"\","
                       "\"Springdale\",\"OREG\",\"97477-1203\",\"\",\"\",\"\",\"\",\"\",\"Pat Quinn of si\","
                       "\"NET30\",\"Truck\",\"Site\",\"Truck\",02/18/2023,"));

    // Turns the eighth field of the C record from 1 to 0, and stays off for the subcontract
    // records below.
    settings.sendCommitted = false;
    // Without a description the requisition number takes its place. The delivery date is now 1200
    // days old, one day past the limit, so its field is empty.
    const QVariantMap plain { { "ponumber", "1002" }, { "potype", "2" }, { "requisitionno", "REQ-9" },
        { "supplier", "200" }, { "deliverydate", now.addDays(-1200) } };
    const QString second = CommitmentRecords::commitment(record("poheader", plain), nullptr, settings);
    EXPECT_TRUE(second.startsWith(QStringLiteral("C,1002,2,\"REQ-9\",200,,0.00,0,0,1,"))) << second.toStdString();
    EXPECT_TRUE(second.endsWith(QStringLiteral("\"\",,"))) << second.toStdString();

    const QVariantMap subcontract { { "ponumber", "1003" }, { "potype", "4" }, { "podesc", "Roofing" },
        { "supplier", "PACELEC" }, { "podate", day } };
    TtbTable& header = record("poheader", subcontract);
    // Order type 4 is written as 1, where types 1 and 2 gave 2. Without a details row the record
    // stops after ten fields.
    EXPECT_EQ(CommitmentRecords::commitment(header, nullptr, settings),
        QStringLiteral("C,1003,1,\"Roofing\",PACELEC,05/20/2026,0.00,0,0,1,"));
    // The limit for these dates is 1000 days: the one 10 days old is written, the one exactly 1000
    // days old leaves its field blank.
    TtbTable& details = record("poheadsd", { { "ponumber", "1003" }, { "scope", "Tear-off, \"re-roof\"" },
        { "swcco", "Hartwell \"Mutual\"" }, { "swclim", 1000000.0 }, { "sciss", true },
        { "snotfdt", now.addDays(-10) }, { "swcexpd", now.addDays(-1000) } });
    const QString full = CommitmentRecords::commitment(header, &details, settings);
    const QStringList fields = full.split(u',');
    // 91 fields, each followed by a comma, split into 92 parts of which the last is empty.
    // Counting by commas works because cleaning took the comma out of the scope text.
    ASSERT_EQ(fields.size(), 92) << full.toStdString();
    EXPECT_EQ(fields[10], QString());
    EXPECT_EQ(fields[28], QStringLiteral("\"Tear-off ''re-roof''\""));
    EXPECT_EQ(fields[29], QStringLiteral("05/22/2026"));
    EXPECT_EQ(fields[34], QStringLiteral("\"Hartwell ''Mutual''\""));
    EXPECT_EQ(fields[37], QString());
    EXPECT_EQ(fields[38], QStringLiteral("1000000"));
    EXPECT_EQ(fields[64], QStringLiteral("1"));
    EXPECT_EQ(fields[91], QString());
}

TEST_F(CommitmentRecordsTest, LineRecords)
{
    const QVariantMap line { { "polineno", 11 }, { "ponumber", "1001" }, { "poline", 2 },
        { "description", "2x6x10 \"SPF\" lumber, kiln-dried" }, { "retentioncode", "r100" },
        { "deliverydate", now.addDays(-5) }, { "job", "24-1002" }, { "costcode", "06-10-100" },
        { "category", "MAT" }, { "taxgroup", "ORT" }, { "taxamount", 0.0 }, { "origqtyordered", 120.0 },
        { "unitrate", 6.85 }, { "unitofmeasure", "PIECES" }, { "origextendedvalue", 1234.5 } };
    TtbTable& stored = record("podetail", line);
    // The part shared by the three kinds. The first description is cut to 30 characters after the
    // quotes are doubled, the second is whole. A retention of 100 goes out as 99.99 on a line,
    // though the C record writes 100.
    const QString common = QStringLiteral("CI,\"1001\",2,\"2x6x10 ''SPF'' lumber kiln-dri\",99.99,05/27/2026,"
                                          "\"2x6x10 ''SPF'' lumber kiln-dried\",\"24-1002\",\"\",\"06-10-100\","
                                          "\"MAT\",\"ORT\",");
    // The kinds differ only in their tail. A new line writes its value with two decimals, a resent
    // one in the general form, and a new change order line leaves tax and quantity empty and ends
    // before the value.
    EXPECT_EQ(CommitmentRecords::item(stored, QStringLiteral("1"), CommitmentItemKind::New, settings),
        common + QStringLiteral("0,120,6.8500,\"PIECES\",1234.50,"));
    EXPECT_EQ(CommitmentRecords::item(stored, QStringLiteral("1"), CommitmentItemKind::Resent, settings),
        common + QStringLiteral("0,120,6.8500,\"PIECES\",1234.5,"));
    EXPECT_EQ(CommitmentRecords::item(stored, QStringLiteral("1"), CommitmentItemKind::ChangeOrderNew, settings),
        common + QStringLiteral(",,6.8500,\"PIECES\","));

    // A subcontract order or an order not found: no delivery date; no scope;
    // units off; a line without a job keeps its quantity, a category that
    // keeps no units loses it.
    settings.useUnits = false;
    settings.lineDescriptionToScope = false;
    const QString noDate = CommitmentRecords::item(stored, std::nullopt, CommitmentItemKind::Resent, settings);
    EXPECT_TRUE(noDate.startsWith(QStringLiteral("CI,\"1001\",2,\"2x6x10 ''SPF'' lumber kiln-dri\",99.99,,\"\","))) << noDate.toStdString();
    EXPECT_TRUE(noDate.endsWith(QStringLiteral("0,120,,\"PIECES\",1234.5,"))) << noDate.toStdString();
    // The value sent includes the tax: 10.00 and 0.75 give 10.75. LAB is not a category that keeps
    // units, so the quantity of 4 is left out.
    TtbTable& labour = record("podetail", { { "polineno", 12 }, { "ponumber", "1001" }, { "poline", 3 },
        { "job", "24-1002" }, { "category", "LAB" }, { "origqtyordered", 4.0 }, { "origextendedvalue", 10.0 },
        { "taxamount", 0.75 } });
    EXPECT_TRUE(CommitmentRecords::item(labour, QStringLiteral("4"), CommitmentItemKind::New, settings)
            .endsWith(QStringLiteral("\"24-1002\",\"\",\"\",\"LAB\",\"\",0.75,,,\"\",10.75,")));
    TtbTable& account = record("podetail", { { "polineno", 13 }, { "ponumber", "1001" }, { "poline", 4 },
        { "origqtyordered", 1.0 }, { "origextendedvalue", 150.0 } });
    EXPECT_TRUE(CommitmentRecords::item(account, QStringLiteral("1"), CommitmentItemKind::New, settings)
            .endsWith(QStringLiteral(",0,1,,\"\",150.00,")));
}

TEST_F(CommitmentRecordsTest, ChangeOrderRecords)
{
    // The change order number is stored padded with blanks and goes out unquoted with them, so the
    // expected text has four spaces before the 1.
    TtbTable& changeOrder = record("povar", { { "ponumber", "1001" }, { "povarno", "    1" },
        { "vardesc", "Extra \"studs\"" }, { "povardate", QDate(2026, 5, 30) }, { "requestedby", "Site office" } });
    EXPECT_EQ(CommitmentRecords::changeOrder(changeOrder, settings),
        QStringLiteral("CCO,\"1001\",    1,\"Extra ''studs''\",0,05/30/2026,,,1,\"Site office\","));
    // Changes the status near the end of the record from 1 to 5.
    settings.autoCommitCOs = true;
    EXPECT_TRUE(CommitmentRecords::changeOrder(changeOrder, settings).endsWith(QStringLiteral(",,,5,\"Site office\",")));
    TtbTable& line = record("povardet", { { "ponumber", "1001" }, { "povarno", "    1" }, { "polineno", 11 },
        { "qtyordered", 10.0 }, { "extendedvalue", 68.5 }, { "taxamount", 0.1 } });
    // The line number written is the 2 passed in, not the stored polineno of 11. The amount is
    // again value plus tax: 68.5 and 0.1 give 68.6.
    EXPECT_EQ(CommitmentRecords::changeOrderItem(line, 2), QStringLiteral("CCOI,\"1001\",    1,2,,10,68.6,"));

    // A line a change order added, its description stored as rich text: the
    // host gets its plain text whatever the company's rich-text setting.
    TtbTable& added = record("podetail", { { "polineno", 14 }, { "ponumber", "1001" }, { "poline", 5 },
        { "description", "<html><body><p>Extra <b>studs</b></p></body></html>" }, { "unitrate", 6.85 } });
    const QStringList fields
        = CommitmentRecords::item(added, QStringLiteral("1"), CommitmentItemKind::ChangeOrderNew, settings).split(u',');
    ASSERT_GT(fields.size(), 6);
    // The tags must be gone from both places that carry the description, the short one and the
    // scope.
    EXPECT_EQ(fields[3], QStringLiteral("\"Extra studs\""));
    EXPECT_EQ(fields[6], QStringLiteral("\"Extra studs\""));
}

}
