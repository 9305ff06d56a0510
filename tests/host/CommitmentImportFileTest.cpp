/*
 * Builds small JCCommit.TXT files, reads them with CommitmentImportFile::read and checks the
 * records, the padded keys and the refusals. Each builder returns one well-formed line of a C, CI,
 * CCO or CCOI record, and a builder's parameter lets a test spoil one field. Apart from the
 * subcontract, the lines share order 1001, so they can stand together in one file. The last test
 * sets a bad line among good ones and expects an EImportRefused that gives the file name, the line
 * number and the complaint.
 */
#include "host/import/CommitmentImportFile.h"

#include <gtest/gtest.h>

#include "host/import/ImportLine.h"
#include "tests/host/ImportTestFiles.h"

namespace {

using importtest::blanks;
using importtest::quoted;
using importtest::record;

constexpr int DateStyle = 4; // mm/dd/yyyy

// The order is written without quotes, unlike the order of the CI, CCO and CCOI lines, so a test
// can pass it with or without its leading blanks.
QString commitment(const QString& order = QStringLiteral("        1001"))
{
    QStringList fields { QStringLiteral("C"), order, QStringLiteral("2"),
        quoted(QStringLiteral("Concrete supply")), QStringLiteral("       200"), QStringLiteral("03/14/2024"),
        QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1") };
    // Ten fields stand before these fifteen and one date follows, which makes the 26 fields a type
    // 2 commitment must have.
    for (const char* text : { "12 Mill Rd", "", "Eugene", "OR", "97401", "Site 4", "", "Springdale", "OR",
             "97477", "J. Ortiz", "Net 30", "Truck", "Site", "Truck" })
        fields << quoted(QString::fromLatin1(text));
    fields << QStringLiteral("04/01/2024");
    return record(fields);
}

// A type 1 commitment is complete with ten fields. Turning its type into 2 is therefore enough to
// make it too short, which the refusal test uses.
QString subcontract()
{
    return record({ QStringLiteral("C"), QStringLiteral("SC-7"), QStringLiteral("1"),
        quoted(QStringLiteral("Framing")), QStringLiteral("ACME"), QStringLiteral("03/20/2024"),
        QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1") });
}

// The line number is field 3 and the amount is field 17, the numbers by which the complaints name
// them.
QString item(const QString& line = QStringLiteral("1"), const QString& amount = QStringLiteral("2212.5"))
{
    return record({ QStringLiteral("CI"), quoted(QStringLiteral("        1001")), line,
        quoted(QStringLiteral("Ready-mix 30 MPa")), QStringLiteral("5"), QStringLiteral("04/01/2024"),
        quoted(QString()), quoted(QStringLiteral("     24001")), quoted(QString()),
        quoted(QStringLiteral("     0330100")), quoted(QStringLiteral("MAT")), quoted(QStringLiteral("ORT")),
        QStringLiteral("12.5"), QStringLiteral("20"), QStringLiteral("110.0000"),
        quoted(QStringLiteral("m3")), amount });
}

// The status is field 9. The reader takes 1 or 5 there and refuses other values, such as 3.
QString changeOrder(const QString& status = QStringLiteral("1"))
{
    return record({ QStringLiteral("CCO"), quoted(QStringLiteral("        1001")), QStringLiteral("1"),
        quoted(QStringLiteral("Added pump truck")), QStringLiteral("0"), QStringLiteral("05/02/2024"),
        QString(), QString(), status, quoted(QStringLiteral("J. Ortiz")) });
}

// This names item 2, although the first test's file holds a CI record for item 1 alone. The read
// accepts that, so it does not require the item to be in the file.
QString changeOrderItem()
{
    return record({ QStringLiteral("CCOI"), quoted(QStringLiteral("        1001")), QStringLiteral("1"),
        QStringLiteral("2"), QString(), QStringLiteral("1"), QStringLiteral("450") });
}

TEST(CommitmentImportFileTest, ReadsEachRecordTypeInTheHostsKeyForm)
{
    const QString path = importtest::writeFile(QStringLiteral("JCCommit.TXT"),
        { commitment(), item(), subcontract(), changeOrder(QStringLiteral("5")), changeOrderItem() });
    const CommitmentImportFile file = CommitmentImportFile::read(path, DateStyle);

    ASSERT_EQ(file.commitments.size(), 2u);
    const CommitmentRecord& c = file.commitments[0];
    EXPECT_EQ(c.order, QStringLiteral("        1001"));
    EXPECT_EQ(c.type, 2);
    EXPECT_EQ(c.description, QStringLiteral("Concrete supply"));
    EXPECT_EQ(c.vendor, QStringLiteral("       200"));
    EXPECT_EQ(c.date, QDate(2024, 3, 14));
    EXPECT_TRUE(c.committed);
    EXPECT_EQ(file.commitments[1].order, QStringLiteral("SC-7"));
    EXPECT_EQ(file.commitments[1].type, 1);
    EXPECT_EQ(file.commitments[1].vendor, QStringLiteral("ACME"));

    ASSERT_EQ(file.items.size(), 1u);
    EXPECT_EQ(file.items[0].order, QStringLiteral("        1001"));
    EXPECT_EQ(file.items[0].item, 1);
    EXPECT_EQ(file.items[0].amount, 2212.5);
    EXPECT_EQ(file.items[0].job, QStringLiteral("     24001"));

    ASSERT_EQ(file.changeOrders.size(), 1u);
    // The file gives the change order as 1, and the reader right-justifies it to five characters:
    // four blanks and the digit.
    EXPECT_EQ(file.changeOrders[0].changeOrder, QStringLiteral("    1"));
    EXPECT_EQ(file.changeOrders[0].status, 5);
    ASSERT_EQ(file.changeOrderItems.size(), 1u);
    EXPECT_EQ(file.changeOrderItems[0].item, 2);
    EXPECT_EQ(file.changeOrderItems[0].amount, 450.0);
}

TEST(CommitmentImportFileTest, EmptyFileAndOrderNumbersAsTheSystemStoresThem)
{
    EXPECT_TRUE(
        CommitmentImportFile::read(importtest::writeFile(QStringLiteral("JCCommit.TXT"), {}), DateStyle)
            .commitments.empty());
    // An order number sent without its right-justifying blanks gets them; one
    // with letters stays as it is.
    const CommitmentImportFile file
        = CommitmentImportFile::read(importtest::writeFile(QStringLiteral("JCCommit.TXT"),
                                         { commitment(QStringLiteral("1001")), subcontract() }),
            DateStyle);
    // The four digits of 1001 gain eight blanks, which fills the key's width of 12.
    EXPECT_EQ(file.commitments[0].order, QStringLiteral("        1001"));
}

TEST(CommitmentImportFileTest, AnyMalformedLineRefusesTheWholeFile)
{
    const struct {
        QString line;
        const char* complaint;
    } cases[] = {
        { QStringLiteral("X,1,"), "\"X\" is not a record type" },
        { commitment().chopped(1), "does not end with a comma" },
        { record({ QStringLiteral("C"), QStringLiteral("1002"), QStringLiteral("2") }), "has 3 fields" },
        { subcontract().replace(QStringLiteral(",1,\"Framing"), QStringLiteral(",2,\"Framing")),
            "must have 26 fields" },
        { item(QStringLiteral("1"), QStringLiteral("abc")), "field 17 of the CI record is not a number" },
        { item(QStringLiteral("-1")), "field 3 of the CI record must lie between 0 and 32767" },
        { commitment().replace(QStringLiteral("03/14/2024"), QStringLiteral("14/03/2024")),
            "field 6 of the C record is not a date" },
        { changeOrder(QStringLiteral("3")), "field 9 of the CCO record must be 1 or 5" },
        { commitment(QStringLiteral("1234567890123")), "field 2 of the C record is longer than 12" },
        { item().replace(QStringLiteral("\"        1001\""), QStringLiteral("1001")),
            "field 2 of the CI record must be in quotes" },
        { record({ QStringLiteral("CCO"), QStringLiteral("\"        1001") }),
            "a quoted field is not closed" },
        { item(), "Item 1 of commitment 1001 is given twice" },
    };
    for (const auto& c : cases) {
        const QString path = importtest::writeFile(
            QStringLiteral("JCCommit.TXT"), { commitment(), item(), subcontract(), c.line, changeOrder() });
        try {
            CommitmentImportFile::read(path, DateStyle);
            ADD_FAILURE() << "accepted " << c.line.toStdString();
        } catch (const EImportRefused& e) {
            // The prefix shows that the reader stopped at the bad line itself. The complaint is
            // matched as a part of the message, so the wording around it may change.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("JCCommit.TXT line 4: ")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.complaint))) << e.message().toStdString();
        }
    }
}

}
