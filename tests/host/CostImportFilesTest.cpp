#include "host/import/CostImportFiles.h"

#include <gtest/gtest.h>

#include "host/import/ImportLine.h"
#include "tests/host/ImportTestFiles.h"

namespace {

using importtest::blanks;
using importtest::quoted;
using importtest::record;

// The builders write their dates month first to suit this style, as in 03/20/2024.
constexpr int CostDateStyle = 4;

// Fourteen fixed fields come first, so references start at field 15. The comma after the fixed
// fields is written even with no references. A list whose last entry is empty leaves the line
// ending in a comma, while one ending in text does not, so both endings get read.
QString directCost(const QStringList& references = {}, const QString& units = QStringLiteral("5.00"),
    const QString& unitCost = QStringLiteral("10.0000"))
{
    return QStringList { QStringLiteral("DC"), QStringLiteral("     24001"), QString(),
        QStringLiteral("     0330100"), QStringLiteral("MAT"), QStringLiteral("5"),
        QStringLiteral("03/20/2024"), QStringLiteral("03/20/2024"), quoted(QStringLiteral("Rebar 15M")),
        units, unitCost, QStringLiteral("50.00"), QStringLiteral("0110510000"), QStringLiteral("0110140000") }
               .join(u',')
        + u',' + references.join(u',');
}

// Seven fixed fields come first, with the amount as field 5, and the references follow as in
// directCost.
QString ledgerEntry(const QStringList& references = {})
{
    return QStringList { QStringLiteral("GL"), QStringLiteral("03/20/2024"), QStringLiteral("03/20/2024"),
        quoted(QStringLiteral("COGS Rebar 15M")), QStringLiteral("12.5"), QStringLiteral("0110510000"),
        QStringLiteral("0110140000") }
               .join(u',')
        + u',' + references.join(u',');
}

// The reference is field 10: either text beginning with "Seq ", without quotes, or a quoted
// reference. The amount is the quantity times the rate, 2 x 45.5 = 91.
QString equipmentCost(const QString& reference = QStringLiteral("Seq 12"), int fields = 29)
{
    QStringList f { QStringLiteral("C"), QStringLiteral("   TRK-001"), QStringLiteral("       0110"),
        QStringLiteral("2.0000"), QStringLiteral("45.5000"), QStringLiteral("91.0000"),
        QStringLiteral("03/21/2024"), quoted(QStringLiteral("Hydraulic oil, 20 L")), QStringLiteral("OIL-20"),
        reference, QString(), QString(), QStringLiteral("03/21/2024"), QString(),
        QStringLiteral("0110140000") };
    // Fifteen fields are filled above and the rest are left blank, 14 of them for the usual 29.
    // Passing 28 gives a line one field short.
    f << blanks(fields - 15);
    return f.join(u',');
}

TEST(CostImportFilesTest, DirectCostsWithTheirReferenceVariants)
{
    // The five DC lines carry no reference, the first alone, two, the second alone, and three. The
    // fourth also leaves units and unit cost empty together, which is allowed.
    const QString path = importtest::writeFile(QStringLiteral("icexport.Txt"),
        { directCost(), directCost({ quoted(QStringLiteral("12/B7")), QString() }),
            directCost({ quoted(QStringLiteral("12/B7")), quoted(QStringLiteral("REBAR15")) }),
            directCost({ QString(), quoted(QStringLiteral("REBAR15")) }, QString(), QString()),
            directCost({ quoted(QStringLiteral("12/B7")), quoted(QStringLiteral("REBAR15")),
                quoted(QStringLiteral("REBAR15")) }),
            ledgerEntry(),
            ledgerEntry({ quoted(QStringLiteral("12/B7")), quoted(QStringLiteral("REBAR15")) }) });
    const DirectCostImportFile file = DirectCostImportFile::read(path, CostDateStyle);
    ASSERT_EQ(file.directCosts.size(), 5u);
    EXPECT_EQ(file.directCosts[0].units, 5.0);
    // The comma that ends a line without references must not count as one empty reference.
    EXPECT_EQ(file.directCosts[0].references, QStringList());
    EXPECT_EQ(
        file.directCosts[2].references, (QStringList { QStringLiteral("12/B7"), QStringLiteral("REBAR15") }));
    // Empty units are read as no value, not as zero.
    EXPECT_EQ(file.directCosts[3].units, std::nullopt);
    EXPECT_EQ(file.directCosts[4].references.size(), 3);
    ASSERT_EQ(file.ledgerEntries.size(), 2u);
    EXPECT_EQ(file.ledgerEntries[0].amount, 12.5);
    // The list of lines covers both record types: 5 direct costs and 2 ledger entries make 7.
    EXPECT_EQ(file.lines.size(), 7);
}

TEST(CostImportFilesTest, EquipmentCostsHaveTwentyNineFields)
{
    const QString path = importtest::writeFile(
        QStringLiteral("Eqexport.Txt"), { equipmentCost(), equipmentCost(quoted(QStringLiteral("12/B9"))) });
    const EquipmentCostImportFile file = EquipmentCostImportFile::read(path, CostDateStyle);
    ASSERT_EQ(file.costs.size(), 2u);
    // The comma inside the quotes belongs to the text. Splitting there would shift the fields
    // after it, and the reference and amount below would be wrong.
    EXPECT_EQ(file.costs[0].description, QStringLiteral("Hydraulic oil, 20 L"));
    EXPECT_EQ(file.costs[0].reference, QStringLiteral("Seq 12"));
    EXPECT_EQ(file.costs[1].reference, QStringLiteral("12/B9"));
    EXPECT_EQ(file.costs[0].amount, 91.0);
}

TEST(CostImportFilesTest, AnyMalformedLineRefusesTheWholeFile)
{
    // A record type is judged by its file: C is refused in icexport.Txt and DC in Eqexport.Txt,
    // though each is right in the other. Units of 5.00 need a unit cost beside them. The
    // references ref and 12/B9 fail for want of quotes; the good equipment test reads 12/B9 in
    // quotes.
    const struct {
        const char* fileName;
        QString line;
        const char* complaint;
    } cases[] = {
        { "icexport.Txt", directCost({ QString(), QString(), QString(), QString() }),
            "more than 3 reference fields" },
        { "icexport.Txt", directCost({}, QStringLiteral("5.00"), QString()), "units without a unit cost" },
        { "icexport.Txt", directCost().replace(QStringLiteral("     24001"), QString()),
            "field 2 of the DC record must not be empty" },
        { "icexport.Txt", directCost({ QStringLiteral("ref") }), "field 15 of the DC record must be empty" },
        { "icexport.Txt", ledgerEntry().replace(QStringLiteral("12.5"), QStringLiteral("1 2")),
            "field 5 of the GL record is not a number" },
        { "icexport.Txt", QStringLiteral("C,1,2,"), "\"C\" is not a record type" },
        { "Eqexport.Txt", equipmentCost(QStringLiteral("Seq 12"), 28), "has 28 fields where 29" },
        { "Eqexport.Txt", equipmentCost(QStringLiteral("12/B9")),
            "field 10 of the C record must be \"Seq \"" },
        { "Eqexport.Txt", QStringLiteral("DC,1,"), "\"DC\" is not a record type" },
    };
    for (const auto& c : cases) {
        const QString fileName = QString::fromLatin1(c.fileName);
        // The first letter of the file name picks both the good line and the reader, so a case for
        // another file would need its own branch here and below.
        const QString good = fileName.startsWith(u'i') ? directCost() : equipmentCost();
        const QString path = importtest::writeFile(fileName, { good, c.line });
        try {
            if (fileName.startsWith(u'i'))
                DirectCostImportFile::read(path, CostDateStyle);
            else
                EquipmentCostImportFile::read(path, CostDateStyle);
            // Reached only when the read returns, which means the bad line was accepted.
            ADD_FAILURE() << "accepted " << c.line.toStdString();
        } catch (const EImportRefused& e) {
            EXPECT_TRUE(e.message().startsWith(fileName + QStringLiteral(" line 2: ")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.complaint))) << e.message().toStdString();
        }
    }
}

}
