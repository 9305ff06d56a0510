// Journal designs (SYSJRNLS) and the mail texts and default captions filled
// when the settings editor opens.

#include <QUrl>

#include <gtest/gtest.h>

#include "data/JournalDesigns.h"
#include "data/MailTexts.h"
#include "data/Uutils.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/os/RecordingDesktopLauncher.h"
#include "tests/data/DataFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Gives each test an empty data folder and four table objects on one database. SetUp names the
// tables but leaves them closed, so a test or the function it calls opens what it needs. The tests
// check results partly through the datafixture functions, which open the folder separately and so
// see what was really stored.
class CompanyTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("company-texts"));
        // This also installs the table definitions, so it comes before any table is opened.
        datafixture::CreateEmptyDataFolder(folder);
        database.SetDirectory(folder);
        control.SetTableName(QStringLiteral("CONTROL"));
        sysjrnls.SetTableName(QStringLiteral("SYSJRNLS"));
        sysdesc.SetTableName(QStringLiteral("SYSDESC"));
        poemail.SetTableName(QStringLiteral("POEMAIL"));
    }

    // Opens CONTROL just for the call and passes SYSJRNLS closed. The designs are returned by
    // value, so they stay usable after the table is closed.
    JournalDesignSet load()
    {
        control.Open();
        const JournalDesignSet designs = LoadJournalDesigns(sysjrnls, control);
        control.Close();
        return designs;
    }

    QString folder;
    // The tables below keep the address of this database. It is declared before them so that it is
    // constructed first and destroyed last.
    TtbDatabase database;
    TtbTable control { &database };
    TtbTable sysjrnls { &database };
    TtbTable sysdesc { &database };
    TtbTable poemail { &database };
};

// With no SYSJRNLS rows, a design comes from its CONTROL field if that is filled, and otherwise
// from the default of its kind, which may be blank. Kinds 1 and 4 show the two CONTROL values,
// kind 7 shows a default and kind 2 stays blank.
TEST_F(CompanyTexts, FreshFolderShowsDefaultsAndOkWritesAll28Rows)
{
    datafixture::AppendRecord(folder, QStringLiteral("CONTROL"),
        { { QStringLiteral("poorderfmt"), QStringLiteral("Own Order.crs") },
            { QStringLiteral("povarfaxfmt"), QStringLiteral("Own CO Fax.crs") } });
    const JournalDesignSet designs = load();
    const std::map<int, QString> expected {
        { 1, QStringLiteral("Own Order.crs") },
        { 2, QString() },
        { 3, QString() },
        { 4, QStringLiteral("Own CO Fax.crs") },
        { 5, QString() },
        { 6, QString() },
        { 7, QStringLiteral("PO Order Receipt.crs") },
        { 8, QStringLiteral("PO Subcontract payment.crs") },
        { 9, QStringLiteral("PO APInvoice.crs") },
        { 10, QStringLiteral("PO Posting Journal.crs") },
        { 11, QStringLiteral("PO AP Posting Journal.crs") },
        { 12, QStringLiteral("PO Import Audit List.crs") },
        { 13, QStringLiteral("IV Receipts Posting Journal.crs") },
        { 14, QStringLiteral("IV Issues Posting Journal.crs") },
        { 15, QStringLiteral("IV Transfers Posting Journal.crs") },
        { 16, QStringLiteral("IV Transfers Shipping Docs.crs") },
        { 17, QStringLiteral("IV Item Physical Count Variation.crs") },
        { 18, QStringLiteral("IV Post Physical.crs") },
        { 19, QStringLiteral("IV Post to JC.crs") },
        { 20, QStringLiteral("IV Repost to JC.crs") },
        { 21, QStringLiteral("IV Import Issues.crs") },
        { 22, QStringLiteral("IV Billing Posting Journal.crs") },
        { 23, QString() },
        { 24, QString() },
        { 25, QString() },
        { 26, QStringLiteral("IV Requisition Report.crs") },
        { 27, QStringLiteral("IV Requisition Picking.crs") },
        { 28, QString() },
    };
    // Kinds count from 1 and the set from 0, so kind 4 is read from element 3.
    for (const auto& [jrnid, design] : expected)
        EXPECT_EQ(designs[std::size_t(jrnid - 1)], design) << "kind " << jrnid;

    // Blank designs get a row too: kinds 2 and 3 have no text here, yet all 28 rows are expected.
    SaveJournalDesigns(sysjrnls, designs);
    EXPECT_EQ(datafixture::RecordCount(folder, QStringLiteral("SYSJRNLS")), 28);
    for (const auto& [jrnid, design] : expected)
        EXPECT_EQ(JournalDesign(sysjrnls, jrnid), design) << "kind " << jrnid;
}

// A SYSJRNLS row takes precedence over CONTROL, and CONTROL over the default. Kind 1 has both a
// row and a CONTROL value and shows the row.
TEST_F(CompanyTexts, StoredDesignsWinAndSavingAgainEditsTheRows)
{
    datafixture::AppendRecord(folder, QStringLiteral("CONTROL"),
        { { QStringLiteral("poorderfmt"), QStringLiteral("Control Order.crs") },
            { QStringLiteral("subpayfmt"), QStringLiteral("Control Claim.crs") } });
    datafixture::AppendRecord(folder, QStringLiteral("SYSJRNLS"),
        { { QStringLiteral("jrnid"), 1 },
            { QStringLiteral("designname"), QStringLiteral("Stored Order.crs") } });
    datafixture::AppendRecord(folder, QStringLiteral("SYSJRNLS"),
        { { QStringLiteral("jrnid"), 7 },
            { QStringLiteral("designname"), QStringLiteral("Stored Receipt.crs") } });
    JournalDesignSet designs = load();
    EXPECT_EQ(designs[0], QStringLiteral("Stored Order.crs"));
    EXPECT_EQ(designs[6], QStringLiteral("Stored Receipt.crs"));
    // Element 7 is kind 8. It has no row, so the CONTROL value replaces the default "PO
    // Subcontract payment.crs" seen in the test above.
    EXPECT_EQ(designs[7], QStringLiteral("Control Claim.crs"));

    // Element 4 is kind 5. The first save meets rows for kinds 1 and 7 alone, the second meets all
    // 28. The count must stay at 28 and the later text must win, so saving has to edit an existing
    // row instead of appending another.
    designs[4] = QStringLiteral("Subcontract.crs");
    SaveJournalDesigns(sysjrnls, designs);
    designs[4] = QStringLiteral("Subcontract 2.crs");
    SaveJournalDesigns(sysjrnls, designs);
    EXPECT_EQ(datafixture::RecordCount(folder, QStringLiteral("SYSJRNLS")), 28);
    EXPECT_EQ(JournalDesign(sysjrnls, 5), QStringLiteral("Subcontract 2.crs"));
    EXPECT_EQ(JournalDesign(sysjrnls, 1), QStringLiteral("Stored Order.crs"));
}

TEST_F(CompanyTexts, KindsWithoutRowHaveNoDesignAndKind28TakesTheUserReportCaption)
{
    // JournalDesign answers from the stored rows alone. Kind 9 has a default when the whole set is
    // loaded, but without a row it reads as blank here.
    EXPECT_EQ(JournalDesign(sysjrnls, 9), QString());
    EXPECT_EQ(JournalKinds().size(), std::size_t(28));
    // A blank user report caption falls back to the built-in one. A filled one is used with its
    // trailing blank removed, and kind 26 ignores it altogether.
    EXPECT_EQ(JournalCaption(28, QString()), QStringLiteral("API User Design"));
    EXPECT_EQ(JournalCaption(28, QStringLiteral("Invoice Listing ")), QStringLiteral("Invoice Listing"));
    EXPECT_EQ(JournalCaption(26, QStringLiteral("Invoice Listing")), QStringLiteral("Requisition Format"));
    EXPECT_EQ(JournalKinds()[25].page, JournalPage::Both);
}

// Runs the fill twice: first on empty files, then after some values have been blanked and others
// rewritten. The second run must restore the blanks, keep the rewritten texts and add no second
// row.
TEST_F(CompanyTexts, OpeningFillsBlankMailTextsAndCaptionsWithoutOverwriting)
{
    FillCompanyTextDefaults(sysdesc, poemail);
    EXPECT_EQ(datafixture::RecordCount(folder, QStringLiteral("POEMAIL")), 1);
    // The expected texts come from the same list that names the fields, so a text added to that
    // list is checked here without further change.
    for (const MailTextField& text : MailTextFields())
        EXPECT_EQ(datafixture::FirstValue(folder, QStringLiteral("POEMAIL"), QLatin1String(text.fieldName))
                      .toString(),
            QString::fromLatin1(text.defaultText));
    // The two blanks after "requires" are part of the default text and are compared exactly.
    EXPECT_EQ(MailText(poemail, MailEvent::OrderApproval),
        QStringLiteral("Order No. %P for %V requires  your approval"));

    // The user empties one text and rewrites another; captions likewise.
    poemail.Open();
    poemail.Edit();
    // An emptied text counts as missing, so the next fill brings its default back. The rewritten
    // text in the following line must survive.
    poemail.FieldByName(QStringLiteral("poreject")).SetAsString(QString());
    poemail.FieldByName(QStringLiteral("pocommit")).SetAsString(QStringLiteral("Ready: %P"));
    poemail.Post();
    poemail.Close();
    sysdesc.Open();
    sysdesc.Edit();
    sysdesc.FieldByName(QStringLiteral("itemcoden")).SetAsString(QStringLiteral("Part"));
    sysdesc.FieldByName(QStringLiteral("wbs3")).SetAsString(QString());
    sysdesc.FieldByName(QStringLiteral("itemcodes")).SetAsInteger(4);
    sysdesc.FieldByName(QStringLiteral("podetusr2show")).SetAsInteger(1);
    sysdesc.Post();
    sysdesc.Close();

    FillCompanyTextDefaults(sysdesc, poemail);
    EXPECT_EQ(datafixture::RecordCount(folder, QStringLiteral("POEMAIL")), 1);
    EXPECT_EQ(
        MailText(poemail, MailEvent::OrderRejected), QStringLiteral("Order No. %P for %V has been rejected"));
    EXPECT_EQ(MailText(poemail, MailEvent::OrderReadyToCommit), QStringLiteral("Ready: %P"));
    // Reads through a database of its own, so the checks see the posted record and not what
    // sysdesc still has in memory.
    const auto caption = [&](const char* field) {
        return datafixture::FirstValue(folder, QStringLiteral("SYSDESC"), QLatin1String(field));
    };
    EXPECT_EQ(caption("itemcoden").toString(), QStringLiteral("Part"));
    EXPECT_EQ(caption("wbs3").toString(), QStringLiteral("WBS 3"));
    // This number is not simply kept when filled: the 4 stored above comes back as 10.
    EXPECT_EQ(caption("itemcodes").toInt(), 10);
    // The show settings differ by what was stored: the untouched first one reads 2 after the fill,
    // while the 1 set for the second is left alone.
    EXPECT_EQ(caption("podetusr1show").toInt(), 2);
    EXPECT_EQ(caption("podetusr2show").toInt(), 1);
    EXPECT_EQ(caption("podetusr4").toString(), QStringLiteral("PO Detail4"));
    EXPECT_EQ(caption("icuser9").toString(), QStringLiteral("IV User 9"));
    EXPECT_EQ(caption("instype3").toString(), QStringLiteral("Workers Compensation"));
    EXPECT_EQ(caption("rectransf2").toString(), QStringLiteral("PO Rec 4"));
    EXPECT_EQ(caption("apinvuserrpt").toString(), QStringLiteral("Inv Entry User Rpt"));
}

// Each placeholder is replaced by its trimmed value, whatever its case, and inserted text is not
// searched again.
TEST(MailTextExpansion, PlaceholdersInAnyCaseInOnePass)
{
    // The name contains "%J" on purpose. A second pass would turn it into "J-7", so the "%N" case
    // below expects it back unchanged. The blanks around other values must disappear.
    MailTextValues order { QStringLiteral(" PO-100 "), std::nullopt, QStringLiteral("DEMO"),
        QStringLiteral("V1 "), QStringLiteral("Smith & Sons %J"), QStringLiteral(" J-7") };
    struct Case {
        const char* text;
        const char* expected;
    };
    // Without a change order number "%C" stays as typed, and so do an unknown letter as in "%x"
    // and a bare percent sign as in "100% sure".
    for (const Case& c : std::initializer_list<Case> {
             { "Order No. %P for %V", "Order No. PO-100 for V1" },
             { "%p/%v/%i/%j", "PO-100/V1/DEMO/J-7" },
             { "%N", "Smith & Sons %J" },
             { "CO %C of %P", "CO %C of PO-100" },
             { "100% sure %x", "100% sure %x" },
         })
        EXPECT_EQ(ExpandMailText(QLatin1String(c.text), order), QLatin1String(c.expected)) << c.text;
    // Once the number is set, the same placeholder is expanded: " 3 " becomes "3", and the
    // lower-case "%c" is accepted.
    order.changeOrderId = QStringLiteral(" 3 ");
    EXPECT_EQ(ExpandMailText(QStringLiteral("Change Order No. %c on Order No. %P"), order),
        QStringLiteral("Change Order No. 3 on Order No. PO-100"));
}

TEST(MailTextExpansion, TheMailLinkCarriesTheTextWhole)
{
    // Must exist before SendMailTo is called, since it records the link that the call asks the
    // desktop to open.
    RecordingDesktopLauncher launcher;
    const MailTextValues values { QStringLiteral("PO#7"), std::nullopt, QString(), QStringLiteral("V1"),
        QStringLiteral("Smith & Sons?"), QString() };
    const QString body = ExpandMailText(QStringLiteral("%P for %N"), values);
    SendMailTo(
        QStringLiteral("buyer@example.com"), QStringLiteral("Order %1").arg(values.orderNumber), { body });
    ASSERT_EQ(launcher.requests().size(), std::size_t(1));
    const QUrl link(launcher.requests().front().target);
    EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));
    // The encoded form is needed for this check. Once decoded, an ampersand from the body would
    // look just like one that separates two parameters.
    const QString query = link.query(QUrl::FullyEncoded);
    // "PO#7 for Smith & Sons?" has to arrive with "#" as %23, "&" as %26 and "?" as %3F. A bare
    // "#" would start the fragment and a bare "&" would end the body, cutting the text short.
    // Testing the end of the query shows that nothing follows the body.
    EXPECT_TRUE(query.endsWith(QStringLiteral("&body=PO%237%20for%20Smith%20%26%20Sons%3F")))
        << query.toStdString();
}

}
