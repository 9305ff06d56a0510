/*
 * Drives the return windows on a sample company and checks both what they show and what they
 * store. The fixture sets up the company, the report module and a folder of report designs; tests
 * then call the windows' click handlers directly and read the tables behind them. Answers to
 * questions and file dialogs are queued in the script before the action that asks for them. Where
 * the entry window opens a dialog of its own, a test replaces RunDialog to inspect or operate it
 * without showing it.
 */
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFileInfo>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "data/UGFDM.h"
#include "data/UQZDM.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "designs/Designs.h"
#include "platform/db/Table.h"
#include "platform/report/PrinterService.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/RecordView.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/Screenshot.h"
#include "reports/UCRPEDM.h"
#include "orders/forms/UPOEntrySupplierDetails.h"
#include "returns/forms/URACodes.h"
#include "returns/forms/URAEntry.h"
#include "returns/forms/URAEntryCopyPO.h"
#include "returns/forms/URAEntryPrintDialog.h"
#include "returns/forms/URAInquiry.h"
#include "shell/ReportModuleSetup.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/returns/ReturnsTestRows.h"
#include "tests/platform/report/PdfText.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TypedHeaderJobs.h"

namespace {

using returnstest::appendRow;

class RAWindowsTest : public ::testing::Test {
protected:
    // CRPEDM is used only after CreateReportModule. Designs and print files share the one fresh
    // folder, so a test's output stays apart from other runs.
    void SetUp() override
    {
        reportFolder = testsupport::freshDir(QStringLiteral("designs")) + QLatin1Char('/');
        designs::InstallDesigns(reportFolder);
        CreateReportModule(owner);
        CRPEDM->Settings.ReportFolder = reportFolder;
        CRPEDM->Settings.PrintFileFolder = reportFolder;
    }
    // Runs after every test here, so a failure recorded by the scripted dialogs fails the test
    // without a check of its own.
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    // The README's first order, committed: anchors, lumber, grease, signs.
    void storeReadmeOrder()
    {
        company.appendOrder({ { "ponumber", "000001" }, { "supplier", "ACME" }, { "potype", "1" },
            { "postatus", 2 }, { "committed", true } });
        // The rows bypass order entry, so nothing works out the extended values for them: they
        // must agree with quantity times rate, here 12 x 18.00 = 216.00, and below 120 x 6.85 =
        // 822.00 and 2 x 64.00 = 128.00.
        appendRow("podetail",
            { { "ponumber", "000001" }, { "polineno", 1 }, { "poline", 1 }, { "itemcode", "ANCHOR-1/2" },
                { "location", "MAIN" }, { "origqtyordered", 12 }, { "unitofmeasure", "BOX" },
                { "conversionfactor", 10 }, { "unitrate", 18.0 }, { "origextendedvalue", 216.0 },
                { "glaccount", "01-10-55000.00" }, { "description", "Wedge Anchor 1/2 x 4-1/4 in" } });
        appendRow("podetail",
            { { "ponumber", "000001" }, { "polineno", 2 }, { "poline", 2 }, { "job", FormatJob("24-1002") },
                { "costcode", "06-10-100" }, { "category", "MAT" }, { "origqtyordered", 120 },
                { "conversionfactor", 1 }, { "unitrate", 6.85 }, { "origextendedvalue", 822.0 },
                { "glaccount", "01-10-55000.00" }, { "description", "2x6x10 SPF framing lumber" } });
        appendRow("podetail",
            { { "ponumber", "000001" }, { "polineno", 3 }, { "poline", 3 }, { "equipment", "EXC-002" },
                { "equipcostcode", "01-20" }, { "itemcode", "GREASE-EP2" }, { "location", "SHOP" },
                { "origqtyordered", 2 }, { "conversionfactor", 1 }, { "unitrate", 64.0 },
                { "origextendedvalue", 128.0 }, { "description", "EP2 Lithium Grease" } });
        // This line has an amount but no quantity or rate, so a copy of the order also covers a
        // line that has only a value.
        appendRow("podetail",
            { { "ponumber", "000001" }, { "polineno", 4 }, { "poline", 4 }, { "glaccount", "01-10-55000.00" },
                { "origextendedvalue", 150.0 }, { "description", "Safety signs and barricade tape" } });
    }

    report::RecordingPrinterService printers { { "Office" }, "Office" };
    ScriptedDialogService script;
    OrderEntryCompany company;
    // Declared after the company, so anything this object owns is deleted while the company's data
    // still exists.
    QObject owner;
    QString reportFolder;
};

// One return followed from entry to inquiry; each stage relies on what the stage before it left,
// so the steps cannot be reordered.
TEST_F(RAWindowsTest, WalkThroughCopyTrimCommitPrintAndInquire)
{
    storeReadmeOrder();
    auto entry = std::make_unique<TRAEntry>();
    // The sample company does not use rich text: the description edits plain.
    EXPECT_EQ(entry->LineGrid->ControlType(), QStringList { QStringLiteral("description;CustomEdit;memoedit;F") });
    RAEntryData& data = entry->Data();
    data.RAHeader.FieldByName(QStringLiteral("vendor")).SetAsString(QStringLiteral("ACME"));
    // The header is stored before its number is read and before any line is copied to it. The
    // company has no returns yet, so the number is the first one.
    data.RAHeader.Post();
    const QString number = data.RANumber();
    EXPECT_EQ(number, QStringLiteral("RA0000000001"));

    // The copy window is never shown: it comes up with DAMAGED already chosen, and OKClick copies
    // all four order lines.
    TRAEntryCopyPO copy(entry.get(), data, QStringLiteral("000001"));
    EXPECT_EQ(copy.ReturnType->currentText(), QStringLiteral("DAMAGED"));
    copy.OKClick();
    ASSERT_EQ(data.RADetail.RecordCount(), 4);

    // All but the anchor line go; the anchors go back as 2 boxes.
    data.RADetail.Last();
    while (data.RADetail.RecordCount() > 1) {
        data.RADetail.Last();
        entry->DeleteLineClick();
    }
    data.RADetail.First();
    EXPECT_EQ(data.RADetail.FieldByName(QStringLiteral("itemcode")).AsString(), QStringLiteral("ANCHOR-1/2"));
    data.RADetail.Edit();
    data.RADetail.FieldByName(QStringLiteral("quantity")).SetAsFloat(2);
    // Posting the line carries its amount to the header: 2 boxes at 18.00 make 36.00, which the
    // grid footer must show as well.
    data.RADetail.Post();
    EXPECT_DOUBLE_EQ(data.RAHeader.FieldByName(QStringLiteral("amount")).AsFloat(), 36);
    EXPECT_EQ(entry->LineGrid->ColumnFooter(QStringLiteral("amount")), QStringLiteral("36.00"));

    // Queued first, because CommitClick asks its question before it returns.
    script.answer(DialogButton::Yes, QStringLiteral("Commit the return?"));
    entry->CommitClick();
    EXPECT_EQ(data.Status(), 2);
    // The same action now offers the way back, so its caption has changed.
    EXPECT_EQ(entry->CommitAction->text(), QStringLiteral("Unco&mmit"));
    entry->resize(900, 520);
    CaptureForReview(*entry, QStringLiteral("return-authority-entry"));

    {
        // The block ends the print dialog's life before the inquiry is opened.
        TRAEntryPrintDialog print(entry.get(), number);
        EXPECT_EQ(print.DesignList->currentText(), QStringLiteral("PO Return Authority.crs"));
        EXPECT_GE(print.DesignList->findText(QStringLiteral("PO Return Authority.crs")), 0);
        // With QZ_SCREENSHOT_DIR set the PDF is written there and outlives the test folder;
        // otherwise it goes to the test's report folder.
        const QString file = qEnvironmentVariableIsSet("QZ_SCREENSHOT_DIR")
            ? qEnvironmentVariable("QZ_SCREENSHOT_DIR") + QStringLiteral("/return-authority.pdf")
            : reportFolder + QStringLiteral("RA.pdf");
        print.PrintToFile->setChecked(true);
        // findText gives -1 when PDF is not offered, which would leave no type chosen; the check
        // on index 8 catches that and also fixes PDF's place in the list.
        print.FileTypes->setCurrentIndex(print.FileTypes->findText(QStringLiteral("PDF")));
        EXPECT_EQ(print.FileTypes->currentIndex(), 8);
        // This answers the file dialog that PrintClick opens, so it has to be set before the
        // click.
        script.saveFile(file);
        print.PrintClick();
        ASSERT_TRUE(QFileInfo(file).size() > 0);
        const QString text = testsupport::pdfText(file);
        // Looks for pieces from different sources in the finished PDF: the RA number, the form's
        // title, the vendor, the line's description and the amount left after trimming.
        for (const QString& expected : { number, QStringLiteral("RETURN AUTHORITY"), QStringLiteral("Acme"),
                 QStringLiteral("Wedge Anchor"), QStringLiteral("36.00") })
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    }

    TRAInquiry inquiry;
    ASSERT_EQ(inquiry.Tree->topLevelItemCount(), 1);
    QTreeWidgetItem* node = inquiry.Tree->topLevelItem(0);
    EXPECT_TRUE(node->text(0).startsWith(QStringLiteral("RA ") + number + QStringLiteral(" - ")));
    EXPECT_EQ(node->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    // The node shows whole at the window's opening size, vendor's name and all.
    inquiry.show();
    // Lets the shown window finish its layout first; the item's rectangle and the viewport's width
    // are measured below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(node->text(0).endsWith(QStringLiteral("Acme Lumber & Supply"))) << node->text(0).toStdString();
    const QRect shown = inquiry.Tree->visualItemRect(node);
    EXPECT_GE(shown.width(), inquiry.Tree->fontMetrics().horizontalAdvance(node->text(0)));
    EXPECT_LE(shown.right(), inquiry.Tree->viewport()->width());
    // Selecting the node loads that RA's lines, of which trimming left one.
    inquiry.NodeSelected(node);
    EXPECT_EQ(inquiry.RADetail.RecordCount(), 1);
    // A column that cannot be sorted on gives a message, while the vendor column becomes the
    // header table's index.
    inquiry.HeaderTitleClick(QStringLiteral("vendorname"));
    EXPECT_EQ(script.messages().last(), QStringLiteral("Unable to sort by this column"));
    inquiry.HeaderTitleClick(QStringLiteral("vendor"));
    EXPECT_EQ(inquiry.RAHeader.IndexFieldNames(), QStringLiteral("vendor"));
    // The number is stored as RA0000000001, so this also shows that the search ignores case.
    EXPECT_TRUE(inquiry.SearchHeaders(QStringLiteral("ra0000000001")));
    inquiry.resize(900, 480);
    CaptureForReview(inquiry, QStringLiteral("return-authority-inquiry"));
}

// The inquiry names every column: the host's terms, widths and masks on the
// code columns, the company's custom descriptions on the item and user
// fields, and its own captions on the rest.
TEST_F(RAWindowsTest, TheInquiryCaptionsItsColumnsAsTheHostAndCompanyNameThem)
{
    {
        TtbTable& sysdesc = QZDM->sysdesc;
        sysdesc.Open();
        sysdesc.First();
        sysdesc.Edit();
        // The names differ between the tables: raduser1 here captions the detail field rduser1,
        // and rahuser2 captions the header field rhuser2. Both are stored before the inquiry is
        // built, since the captions are checked with no further step after that.
        sysdesc.FieldByName(QStringLiteral("raduser1")).SetAsString(QStringLiteral("Crew"));
        sysdesc.FieldByName(QStringLiteral("rahuser2")).SetAsString(QStringLiteral("Site Contact"));
        sysdesc.Post();
        sysdesc.Close();
    }
    TRAInquiry inquiry;
    struct Case {
        // A reference into the inquiry, so the inquiry must outlive the cases.
        TDataSet& table;
        const char* field;
        QString caption;
    };
    const Case cases[] = {
        { inquiry.RAHeader, "vadd1", QStringLiteral("Vendor Address 1") },
        { inquiry.RAHeader, "jobaddstate", QStringLiteral("Job State") },
        { inquiry.RAHeader, "vphone", QStringLiteral("Vendor Phone") },
        { inquiry.RAHeader, "rhuser2", QStringLiteral("Site Contact") },
        { inquiry.RADetail, "rduser1", QStringLiteral("Crew") },
        { inquiry.RADetail, "job", JobTerm },
        { inquiry.RADetail, "equipcostcode", QStringLiteral("Eq cost code") },
        { inquiry.RecTrans, "origpoqty", QStringLiteral("Original PO Qty") },
        { inquiry.RecTrans, "poline", QStringLiteral("PO Line No") },
        { inquiry.RecTrans, "recuom", QStringLiteral("Receipt UOM") },
        { inquiry.RecTrans, "costcode", CostCodeTerm },
        { inquiry.APINTrans, "glaccount", QStringLiteral("Account") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.table.FieldByName(QLatin1String(c.field)).DisplayLabel(), c.caption) << c.field;
    // Besides the caption, the job column takes its width and edit mask from the host's code
    // masks, as the cost code takes its mask.
    const TField& job = inquiry.RADetail.FieldByName(QStringLiteral("job"));
    EXPECT_EQ(job.DisplayWidth(), CodeMasks.CodeDisplayWidth.job);
    EXPECT_EQ(job.EditMask(), CodeMasks.JobEditMask);
    EXPECT_EQ(inquiry.RecTrans.FieldByName(QStringLiteral("costcode")).EditMask(), CodeMasks.CostCodeEditMask);
}

TEST_F(RAWindowsTest, TheIndicatorButtonShowsTheCurrentLineWithEveryGridColumn)
{
    storeReadmeOrder();
    auto entry = std::make_unique<TRAEntry>();
    RAEntryData& data = entry->Data();
    // Filled inside the hook, because the record view is not available to the test once the click
    // has returned.
    std::vector<GridColumn> shown;
    QStringList values;
    int opened = 0;
    // Stands in for showing the dialog: the test reads its contents and returns 0, as if it had
    // been closed without accepting.
    entry->RunDialog = [&](QDialog& dialog) {
        auto* view = qobject_cast<TRecordView*>(&dialog);
        // A fatal ASSERT cannot be used in a lambda that returns a value, so the cast is checked
        // with EXPECT and the null case leaves by hand.
        EXPECT_NE(view, nullptr);
        if (view == nullptr)
            return 0;
        ++opened;
        EXPECT_EQ(view->windowTitle(), QStringLiteral("Record View"));
        shown = view->Entries();
        for (std::size_t i = 0; i < shown.size(); ++i)
            values << view->ValueBox(i)->text();
        return 0;
    };
    QAbstractButton* indicator = entry->LineGrid->IndicatorButton();
    ASSERT_NE(indicator, nullptr);
    // An RA without lines has no current line to show.
    indicator->click();
    EXPECT_EQ(opened, 0);

    data.RAHeader.FieldByName(QStringLiteral("vendor")).SetAsString(QStringLiteral("ACME"));
    data.RAHeader.Post();
    TRAEntryCopyPO copy(entry.get(), data, QStringLiteral("000001"));
    copy.OKClick();
    data.RADetail.First();
    indicator->click();
    ASSERT_EQ(opened, 1);
    const std::vector<GridColumn> columns = entry->LineGrid->Columns();
    ASSERT_FALSE(columns.empty());
    // Compares complete column descriptions in order, so a column missing, added or moved in the
    // record view fails here.
    EXPECT_EQ(shown, columns);
    // Entries and values were collected in the same order, so the index of one finds the other.
    // Names are compared without regard to case, and a column that is absent yields a marker that
    // shows up in the failure text.
    const auto valueOf = [&](const QString& field) {
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i].fieldName.compare(field, Qt::CaseInsensitive) == 0)
                return values[qsizetype(i)];
        return QStringLiteral("<not shown>");
    };
    EXPECT_EQ(valueOf(QStringLiteral("itemcode")), QStringLiteral("ANCHOR-1/2"));
    // The record view shows the return type as the grid displays it, so the comparison uses the
    // display text and not the stored code.
    EXPECT_EQ(
        valueOf(QStringLiteral("racode")), data.RADetail.FieldByName(QStringLiteral("racode")).DisplayText());
}

// The same dialog is opened twice through VendorDetailsClick: first on an open return, where the
// address can be changed, then on a committed one, where it cannot.
TEST_F(RAWindowsTest, VendorDetailsPutsAChosenAlternateAddressIntoTheRAUntilItIsCommitted)
{
    auto entry = std::make_unique<TRAEntry>();
    TtbTable& header = entry->Data().RAHeader;
    header.FieldByName(QStringLiteral("vendor")).SetAsString(QStringLiteral("ACME"));
    bool readOnly = false;
    entry->RunDialog = [&readOnly](QDialog& dialog) {
        auto* details = qobject_cast<TPOEntrySupplierDetails*>(&dialog);
        EXPECT_NE(details, nullptr);
        if (details == nullptr)
            return 0;
        // The alternate address box tells the two modes apart; in read-only mode the hook leaves
        // before it touches any address.
        readOnly = !details->AlternateAddressBox->isEnabled();
        if (readOnly)
            return 0;
        // The ship-to table must stand on YARD first, because AlternateAddressChosen is given no
        // address and works from the current record.
        EXPECT_TRUE(details->ShipTo.Locate(QStringLiteral("shiptocode"), QStringLiteral("YARD")));
        details->AlternateAddressChosen();
        // 1 is the accepted result, after which the header must hold the chosen name and address.
        return 1;
    };
    entry->VendorDetailsClick();
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(header.FieldByName(QStringLiteral("vendorname")).AsString().trimmed(),
        QStringLiteral("Acme Lumber - Contractor Yard"));
    EXPECT_EQ(
        header.FieldByName(QStringLiteral("vadd3")).AsString().trimmed(), QStringLiteral("Springfield"));

    // 2 is the status CommitClick gives in the walk-through; setting it directly avoids the commit
    // question and the need for lines.
    header.FieldByName(QStringLiteral("status")).SetAsInteger(2);
    entry->VendorDetailsClick();
    EXPECT_TRUE(readOnly);
}

// The delivery job on the Defaults page shows as the host shows it and takes
// the code typed with or without its separator.
TEST_F(RAWindowsTest, TheDeliveryJobShowsAndTakesTheHostForm)
{
    auto entry = std::make_unique<TRAEntry>();
    entry->show();
    // Keyboard focus goes only to widgets of the active window, and the typing below depends on
    // focus.
    QApplication::setActiveWindow(entry.get());
    TtbTable& header = entry->Data().RAHeader;
    header.FieldByName(QStringLiteral("vendor")).SetAsString(QStringLiteral("ACME"));
    // The Job field is on this page; a field on a hidden page could not take the focus.
    entry->Pages->setCurrentIndex(1);
    for (const testsupport::TypedHeaderJob& c : testsupport::kTypedHeaderJobs) {
        SCOPED_TRACE(c.typed);
        entry->Job->setFocus();
        // Selects what the previous case left, so that typing replaces it and does not add to it.
        entry->Job->selectAll();
        QTest::keyClicks(entry->Job, QLatin1String(c.typed));
        // Return stores the typed code, which is checked at once; the displayed form is checked
        // only after the focus has moved to the pages.
        QTest::keyClick(entry->Job, Qt::Key_Return);
        EXPECT_EQ(header.FieldByName(QStringLiteral("job")).AsString(), QLatin1String(c.stored));
        entry->Pages->setFocus();
        EXPECT_EQ(entry->Job->text(), QLatin1String(c.shown));
    }
    // The header was never posted, so its edits are dropped before the window goes.
    header.Cancel();
}

// The apostrophe would end a quoted text early if the group name went into a filter as it stands,
// and the second group, Bob, would be picked up by a match on the part before it.
TEST_F(RAWindowsTest, TheDesignListOffersExactlyTheMenuGroupEvenWithAQuoteInItsName)
{
    company.setOrderControl({ { "raformmenu", "Bob's RA" } });
    TtbTable rmenu(&GFDM->GFDATA);
    rmenu.SetTableName(QStringLiteral("rmenu"));
    rmenu.Open();
    for (const auto& [name, group] :
        { std::pair { "Bobs Return.crs", "Bob's RA" }, { "Other.crs", "Bob" } }) {
        rmenu.Append();
        rmenu.FieldByName(QStringLiteral("rname")).SetAsString(QLatin1String(name));
        rmenu.FieldByName(QStringLiteral("menugroup")).SetAsString(QLatin1String(group));
        rmenu.Post();
    }
    // No RA is stored under this number; the list of designs and the choice among them do not need
    // one.
    TRAEntryPrintDialog print(nullptr, QStringLiteral("RA0000000001"));
    QStringList offered;
    for (int i = 0; i < print.DesignList->count(); ++i)
        offered << print.DesignList->itemText(i);
    EXPECT_EQ(offered, QStringList { QStringLiteral("Bobs Return.crs") });
    // The company's RA format stays the design used until another is chosen.
    EXPECT_EQ(print.DesignToUse(), QStringLiteral("PO Return Authority.crs"));
    print.DesignChosen(QStringLiteral("Bobs Return.crs"));
    EXPECT_EQ(print.DesignToUse(), QStringLiteral("Bobs Return.crs"));
}

TEST_F(RAWindowsTest, ReturnTypesAreKeptUpperCaseAndErrorCodesShowRed)
{
    TRACodes codes;
    // The sample company starts with three return types, the count the test must come back to.
    EXPECT_EQ(codes.RACodes.RecordCount(), 3);
    codes.AddClick();
    codes.RACodes.FieldByName(QStringLiteral("description")).SetAsString(QStringLiteral("over shipped"));
    codes.RACodes.Post();
    EXPECT_EQ(
        codes.RACodes.FieldByName(QStringLiteral("description")).AsString(), QStringLiteral("OVER SHIPPED"));
    // The test never sets a code, so the new record was given one, above the three in use.
    EXPECT_GT(codes.RACodes.FieldByName(QStringLiteral("racode")).AsInteger(), 3);
    script.answer(DialogButton::Ok, QStringLiteral("Are you sure you want to delete this return type?"));
    // Deletes the current record, which is still the type just added.
    codes.DeleteClick();
    EXPECT_EQ(codes.RACodes.RecordCount(), 3);

    GridRow row;
    row.Set(QStringLiteral("costcode"), QStringLiteral("ERROR"), QStringLiteral("ERROR"));
    row.Set(QStringLiteral("description"), QStringLiteral("ERROR"), QStringLiteral("ERROR"));
    row.Set(QStringLiteral("job"), QString(), QString());
    // Starts each field from black on white, so black in the result means the cell's text colour
    // was left as it was; only the text colour is returned.
    const auto colours = [&row](const char* field) {
        QColor text = Qt::black;
        QColor background = Qt::white;
        TRAEntry::LineCellColors(QLatin1String(field), row, text, background);
        return text;
    };
    EXPECT_EQ(colours("costcode"), QColor(Qt::red));
    // The same word in the description is ordinary text and keeps its colour; only in the code
    // column does it mark an error.
    EXPECT_EQ(colours("description"), QColor(Qt::black));
    // An empty job gets white text.
    EXPECT_EQ(colours("job"), QColor(Qt::white));
    EXPECT_EQ(TRAEntry::LineColumnHelpContext(QStringLiteral("racode")), 6220);
    EXPECT_EQ(TRAEntry::LineColumnHelpContext(QStringLiteral("EquipCostCode")), 6233);
}

}
