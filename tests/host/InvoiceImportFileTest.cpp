/*
 * Checks that an invoice import file is read into invoices with their lines and taxes, and that
 * one bad line refuses the whole file. The records build on their order: APIF starts an invoice,
 * APDF adds a line to the latest invoice, and APTXF adds a tax to the latest line. The helpers
 * return valid records, and the tests spoil one detail at a time.
 */
#include "host/import/InvoiceImportFile.h"

#include <gtest/gtest.h>

#include "host/import/ImportLine.h"
#include "tests/host/ImportTestFiles.h"

namespace {

using importtest::blanks;
using importtest::quoted;
using importtest::record;

// Month first with slashes, matching the dates in the helpers: 03/18/2024 is 18 March.
constexpr int InvoiceDateStyle = 4;

// Builds 15 fields, and 6 more with the name and address when the vendor is a one-time vendor.
// Those 6 decide whether the record read has a oneTimeVendor.
QString invoice(const QString& number = QStringLiteral("5531"), bool oneTimeVendor = false)
{
    QStringList fields { QStringLiteral("APIF"), QStringLiteral("       200"), quoted(number),
        quoted(QStringLiteral("Concrete March")), QStringLiteral("2390.06"), QStringLiteral("177.56"),
        QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("03/18/2024"),
        QStringLiteral("03/18/2024"), QString(), QStringLiteral("04/17/2024"), QStringLiteral("03/31/2024"),
        QString(), QString() };
    if (oneTimeVendor)
        for (const char* text : { "Walk-in Rentals", "8 Dock St", "", "Eugene", "OR", "97401" })
            fields << quoted(QString::fromLatin1(text));
    return record(fields);
}

// Builds exactly 33 fields followed by the closing comma, which is not counted. The amount goes in
// unquoted, so a comma inside it adds a field.
QString distribution(const QString& amount = QStringLiteral("2390.06"))
{
    QStringList fields { QStringLiteral("APDF"), QStringLiteral("        1001"), QStringLiteral("1"),
        QString(), QString(), QStringLiteral("     24001"), QString(), QStringLiteral("     0330100"),
        QStringLiteral("MAT"), QString(), QString(), QStringLiteral("01-10-51000.00"), QString(),
        QStringLiteral("0.00"), QStringLiteral("ORT"), QStringLiteral("20"), QStringLiteral("110.0000"),
        amount, QStringLiteral("177.56"), QStringLiteral("0.00"), QString(), QStringLiteral("0.00"),
        QStringLiteral("0.00"), QStringLiteral("F") };
    fields << blanks(6) << QString() << quoted(QStringLiteral("Ready-mix 30 MPa"))
           << quoted(QStringLiteral("BOB"));
    return record(fields);
}

// This record ends without a closing comma, unlike the other two; an added comma counts as a fifth
// field.
QString tax()
{
    return record(
        { QStringLiteral("APTXF"), QStringLiteral("ST"), QStringLiteral("177.56"), QStringLiteral("0.00") },
        false);
}

TEST(InvoiceImportFileTest, InvoicesWithTheirLinesAndTaxes)
{
    // The second invoice has a line but no tax, and its number is not a whole number, so it is
    // expected back unpadded.
    const QString path = importtest::writeFile(QStringLiteral("APInv.txt"),
        { invoice(), distribution(), tax(), invoice(QStringLiteral("R-77"), true),
            distribution(QStringLiteral("15.00")) });
    const InvoiceImportFile file = InvoiceImportFile::read(path, InvoiceDateStyle);
    ASSERT_EQ(file.invoices.size(), 2u);

    const InvoiceRecord& first = file.invoices[0];
    EXPECT_EQ(first.vendor, QStringLiteral("       200"));
    EXPECT_EQ(first.invoice, QStringLiteral("           5531")); // a whole number, right-justified to 15
    EXPECT_EQ(first.gross, 2390.06);
    EXPECT_EQ(first.invoiceDate, QDate(2024, 3, 18));
    // An empty date field is read as no date and not as an error.
    EXPECT_EQ(first.discountDate, std::nullopt);
    EXPECT_FALSE(first.oneTimeVendor.has_value());
    ASSERT_EQ(first.lines.size(), 1u);
    EXPECT_EQ(first.lines[0].orderLine, 1);
    EXPECT_EQ(first.lines[0].amount, 2390.06);
    ASSERT_EQ(first.lines[0].taxes.size(), 1u);
    EXPECT_EQ(first.lines[0].taxes[0].taxType, QStringLiteral("ST"));

    const InvoiceRecord& second = file.invoices[1];
    EXPECT_EQ(second.invoice, QStringLiteral("R-77"));
    ASSERT_TRUE(second.oneTimeVendor.has_value());
    EXPECT_EQ(second.oneTimeVendor->name, QStringLiteral("Walk-in Rentals"));
    EXPECT_EQ(second.lines[0].amount, 15.0);
}

TEST(InvoiceImportFileTest, AnyMalformedLineRefusesTheWholeFile)
{
    const struct {
        QStringList lines;
        int line;
        const char* complaint;
    } cases[] = {
        { { distribution() }, 1, "a distribution line comes before any invoice" },
        { { invoice(), tax() }, 2, "a tax line comes before any distribution line" },
        { { invoice(), distribution(), invoice() }, 3, "invoice 5531 of vendor 200 is given twice" },
        { { invoice(), distribution(QStringLiteral("12,5")) }, 2, "has 34 fields where 33" },
        { { invoice().replace(QStringLiteral(",0.00,03/18"), QStringLiteral(",0.01,03/18")) }, 1,
            "field 8 of the APIF record must be 0.00" },
        { { invoice(), distribution(), tax() + u',' }, 3, "has 5 fields where 4" },
        { { invoice(QString()) }, 1, "field 3 of the APIF record must not be empty" },
    };
    for (const auto& c : cases) {
        try {
            InvoiceImportFile::read(
                importtest::writeFile(QStringLiteral("APInv.txt"), c.lines), InvoiceDateStyle);
            // Reached only when the file was accepted. An exception of another type is not caught
            // here and fails the test too.
            ADD_FAILURE() << "accepted " << c.lines.join(u'\n').toStdString();
        } catch (const EImportRefused& e) {
            // The message must begin with the file's name and the line number, counted from 1, so
            // that a user can find the place.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("APInv.txt line %1: ").arg(c.line)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.complaint))) << e.message().toStdString();
        }
    }
}

}
