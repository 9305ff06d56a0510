/*
 * Drives the order inquiry and the by-job, by-vendor and by-equipment inquiries on a small sample
 * company, and checks what their trees, grids and datasets show after clicks and typed keys. Modal
 * dialogs do not wait for a user: a test sets the window's RunDialog callback, which fills in the
 * dialog it is given and returns its result, while message boxes and file choices are answered
 * through the scripted dialog service. That callback has to be in place before the click that
 * opens the dialog. Grid layouts pass through the registry and stored rows through the company's
 * tables, so a test can compare what a window shows with what was kept.
 */
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "data/FolderSettings.h"
#include "data/UQZDM.h"
#include "data/forms/GridHelpers.h"
#include "data/forms/UAttachments.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/KQGlobals.h"
#include "data/host/UKQJCDM.h"
#include "inquiries/forms/UFieldValueDialog.h"
#include "inquiries/forms/UPOInqNoteSelect.h"
#include "inquiries/forms/UPOInquiry.h"
#include "inquiries/forms/UPObyEquip.h"
#include "inquiries/forms/UPObyJob.h"
#include "inquiries/forms/UPObySupplier.h"
#include "inquiries/forms/USearchDlg.h"
#include "platform/db/Table.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBTreeView.h"
#include "platform/ui/MemoDialog.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/Screenshot.h"
#include "tests/inquiries/InquiryRows.h"

namespace {

// The names come in column order, so comparing the list checks both which columns a grid has and
// how they are arranged.
QStringList fieldsOf(const TDBGrid& grid)
{
    QStringList fields;
    for (const GridColumn& column : grid.Columns())
        fields << column.fieldName;
    return fields;
}

// Returns the node it expanded so that the children can be asked for in the same expression; the
// tests expand a node before they look below it.
QTreeWidgetItem* expanded(QTreeWidgetItem* node)
{
    node->setExpanded(true);
    return node;
}

// The script is declared before the company, so it exists while the company is set up and outlives
// it when the members are destroyed in reverse order.
class InquiryWindowsTest : public ::testing::Test {
protected:
    // The tests count on two orders from here: 000001, with receipts 000001 and 000002 and the
    // invoice A-5501, and 000002, which has no receipts.
    void SetUp() override { inquirytest::storeReceivedAndInvoicedOrder(company); }
    // Runs after each test, so a test that checks only the windows still fails when the script has
    // recorded a failure.
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    ScriptedDialogService script;
    OrderEntryCompany company;
};

// Order 000001 has to open down to its invoice, while order 000002 and the docket, having nothing
// below them, must not offer an expander.
TEST_F(InquiryWindowsTest, TheOrderTreeShowsReceiptsAndInvoicesWhereThereAreAny)
{
    // The term is a global shared with other tests. It is changed only while the window is
    // constructed, which is when the tab takes its caption: "variation" becomes "Variations".
    const QString term = ChangeOrderTerm;
    ChangeOrderTerm = QStringLiteral("variation");
    TPOInquiry inquiry;
    ChangeOrderTerm = term;
    EXPECT_EQ(inquiry.Tabset1->tabText(TPOInquiry::ChangeOrders), QStringLiteral("Variations"));
    ASSERT_EQ(inquiry.TV1->topLevelItemCount(), 2);
    QTreeWidgetItem* received = inquiry.TV1->topLevelItem(0);
    QTreeWidgetItem* committed = inquiry.TV1->topLevelItem(1);
    EXPECT_TRUE(received->text(0).startsWith(QStringLiteral("PO 000001 - Acme Lumber - ")));
    EXPECT_EQ(committed->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    ASSERT_EQ(expanded(received)->childCount(), 2);
    QTreeWidgetItem* invoiced = received->child(0);
    QTreeWidgetItem* docket = received->child(1);
    // The text after the dash differs by receipt: the invoiced one shows its invoice number, the
    // other its docket, D-2.
    EXPECT_EQ(invoiced->text(0), QStringLiteral("Receipt 000001 - A-5501"));
    EXPECT_EQ(docket->text(0), QStringLiteral("Receipt 000002 - D-2"));
    EXPECT_EQ(docket->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    ASSERT_EQ(expanded(invoiced)->childCount(), 1);
    EXPECT_EQ(invoiced->child(0)->text(0), QStringLiteral("Invoice A-5501"));

    // Selecting a node has to switch the tab and move the datasets together: an invoice node shows
    // the Invoices tab with its one record, a receipt node the Receipts tab on that receipt.
    inquiry.TV1->setCurrentItem(invoiced->child(0));
    EXPECT_EQ(inquiry.CurrentTab(), TPOInquiry::Invoices);
    EXPECT_EQ(inquiry.Data().apintrans.RecordCount(), 1);
    inquiry.TV1->setCurrentItem(docket);
    EXPECT_EQ(inquiry.CurrentTab(), TPOInquiry::Receipts);
    EXPECT_EQ(inquiry.Data().rectrans.FieldByName(QStringLiteral("recnumber")).AsString(), QStringLiteral("000002"));
    // Going to a node of another order moves the order header as well, from 000001 to 000002.
    inquiry.TV1->setCurrentItem(committed);
    EXPECT_EQ(inquiry.Data().poh.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("000002"));

    // Title clicks: a line title outside the sortable fields sorts nothing.
    inquiry.TitleClick(QStringLiteral("qtyrecd"));
    EXPECT_EQ(inquiry.Data().poh.IndexFieldNames(), QStringLiteral("ponumber"));
    inquiry.TitleClick(QStringLiteral("supplier"));
    EXPECT_EQ(inquiry.Data().poh.IndexFieldNames(), QStringLiteral("supplier"));
    inquiry.TitleClick(QStringLiteral("ponumber"));
    EXPECT_EQ(inquiry.Data().poh.IndexFieldNames(), QStringLiteral("ponumber"));
}

// Clicks on the title of column of the order grid and reads each row's order
// number and text of the column, top to bottom.
QStringList clickTitleAndRead(TPOInquiry& inquiry, int column)
{
    // A header view takes mouse events on its viewport, so the click is sent there. The position
    // comes from the section's place in the viewport, 4 pixels in from its left edge and half way
    // down.
    QHeaderView& header = *inquiry.pohgrid->View().horizontalHeader();
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
        QPoint(header.sectionViewportPosition(column) + 4, header.height() / 2));
    const QAbstractItemModel& rows = *inquiry.pohgrid->View().model();
    QStringList read;
    // Column 0 must hold the order number, which the caller arranges with SetSelected. Clicking
    // column 0 itself therefore gives the number twice, as in "000001 000001".
    for (int row = 0; row < rows.rowCount(); ++row)
        read << rows.index(row, 0).data().toString() + u' ' + rows.index(row, column).data().toString();
    return read;
}

// One window goes through all the cases, so each click starts from the sort the case before it
// left behind.
TEST_F(InquiryWindowsTest, TitlesOfStatusAndApprovalSortTheOrdersAndTypesShowByName)
{
    // With these two, the four orders have the stored statuses 4, 2, 1 and 3 in order of number,
    // so sorting by status cannot be mistaken for sorting by number.
    company.appendOrder({ { "ponumber", "000003" }, { "supplier", "ACME" }, { "potype", "2" }, { "postatus", 1 },
        { "approvalID", "MGR2" } });
    company.appendOrder({ { "ponumber", "000004" }, { "supplier", "ACME" }, { "potype", "4" }, { "postatus", 3 },
        { "approvalID", "adm1" } });
    TPOInquiry inquiry;
    inquiry.show();
    // The order of this list gives the column numbers used in the cases: 0 is the order number, 1
    // the status name, 2 the approval, 3 the type and 4 the status code.
    inquiry.pohgrid->SetSelected({ QStringLiteral("ponumber\t10\tPO Number^"), QStringLiteral("Status\t20\tStatus"),
        QStringLiteral("approvalID\t10\tApproval ID"), QStringLiteral("potype\t16\tOrder Type"),
        QStringLiteral("postatus\t6\tStatus Code") });
    // The column whose title is clicked, and the rows expected afterwards from top to bottom.
    struct Case {
        int column;
        QStringList rows;
    };
    // Codes sort by what is stored, approval codes without regard to case;
    // the order type is shown by its name.
    const Case cases[] = {
        { 1, { "000003 Pending", "000002 Committed", "000004 Receipt in Progress", "000001 Partially Received" } },
        { 2, { "000001 ", "000002 ", "000004 adm1", "000003 MGR2" } },
        { 0, { "000001 000001", "000002 000002", "000003 000003", "000004 000004" } },
        { 3, { "000001 Purchase Order", "000002 Purchase Order", "000003 Blanket Order", "000004 Subcontract Order" } },
        { 4, { "000003 1", "000002 2", "000004 3", "000001 4" } },
    };
    // By name, Committed would come before Pending; by code, Pending (1) comes first. Likewise
    // adm1 precedes MGR2 only when case is ignored, since a plain character comparison puts
    // capitals first. The type case expects the same sequence as the order numbers, so it checks
    // the names shown and not a sort.
    for (const Case& c : cases)
        EXPECT_EQ(clickTitleAndRead(inquiry, c.column), c.rows) << c.column;
}

// The first window has to find no stored layout, write its defaults and then save a changed one;
// the second must come up with the changed one.
TEST_F(InquiryWindowsTest, FirstStartWritesTheLayoutsAndASecondKeepsTheUsers)
{
    const QString key = QStringLiteral("Software\\Quorvel\\PO\\POInquirypohgrid");
    // The rest means something only if no layout is stored yet, so the test stops here when the
    // key is already there.
    ASSERT_FALSE(TRegistry().KeyExists(key));
    {
        // Constructing the window is enough to write the key; it is never shown and no layout has
        // been saved by hand at this point.
        TPOInquiry inquiry;
        EXPECT_TRUE(TRegistry().KeyExists(key));
        EXPECT_EQ(fieldsOf(*inquiry.pohgrid),
            QStringList({ "ponumber", "job", "supplier", "supname", "postatus", "Status", "podate", "porevisedamt" }));
        EXPECT_EQ(fieldsOf(*inquiry.COGrid).first(), QStringLiteral("povarno"));
        // A line's notes show from the start, beside its description.
        const QStringList lines = fieldsOf(*inquiry.podgrid);
        EXPECT_TRUE(lines.contains(QStringLiteral("description")) && lines.contains(QStringLiteral("Notes")))
            << lines.join(u',').toStdString();
        // Cuts the grid from eight columns to two, which the defaults could not produce, so
        // finding two later proves that the stored layout was read.
        inquiry.pohgrid->SetSelected({ QStringLiteral("ponumber\t10\tPO Number^"), QStringLiteral("supname\t30\tVendor Name") });
        inquiry.pohgrid->SaveLayout();
    }
    // Built after the first window is gone, so the two columns can only have come from the
    // registry.
    TPOInquiry again;
    EXPECT_EQ(fieldsOf(*again.pohgrid), QStringList({ "ponumber", "supname" }));
}

// With no section for the company to go by, a reset still has to leave the line grid with the
// amount, the description and the notes.
TEST_F(InquiryWindowsTest, ResetColumnsWithoutACompanySectionKeepsWhatNamesALine)
{
    // Replaces the whole settings file with one that has a section for something else only; its
    // itemcode=1 must not bring that column into the grid.
    QFile ini(DataFolder + QStringLiteral("PO.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Other]\nitemcode=1\n");
    // Closing writes out what the file object still buffers, so the reset below reads the new
    // content.
    ini.close();
    TPOInquiry inquiry;
    inquiry.ResetColumnsClick();
    EXPECT_EQ(fieldsOf(*inquiry.podgrid), QStringList({ "revextendedvalue", "description", "Notes" }));
}

// Looks at the five grids twice: at the fields their show/hide list offers and at the columns they
// have.
TEST_F(InquiryWindowsTest, WithoutHostTaxNoTaxColumnIsOffered)
{
    // The setting is global and is put back as soon as the window exists, so what is checked below
    // was decided during construction.
    const bool tax = TaxInUse();
    SetTaxInUse(false);
    TPOInquiry inquiry;
    SetTaxInUse(tax);
    for (TDBGrid* grid : { inquiry.pohgrid, inquiry.podgrid, inquiry.COGrid, inquiry.RecGrid, inquiry.APINGrid }) {
        // Only the text past the first showHideLabelWidth characters is searched for "tax".
        for (const ShowHideLine& line : GridShowHideLines(*grid))
            EXPECT_FALSE(line.text.mid(showHideLabelWidth).contains(QStringLiteral("tax"), Qt::CaseInsensitive))
                << line.text.toStdString();
        for (const QString& field : fieldsOf(*grid))
            EXPECT_FALSE(field.contains(QStringLiteral("tax"), Qt::CaseInsensitive)) << field.toStdString();
    }
}

// Three rounds of the notes button: a file is linked to an order line, the link is deleted again,
// and a note is written on the order header, which only closing the window stores.
TEST_F(InquiryWindowsTest, LineNotesKeepTheFlagAndAHeaderNoteIsPostedByTheCloseBox)
{
    // On the heap, because the window is destroyed through Qt's deferred deletion after it closes
    // and not at the end of the scope.
    auto inquiry = std::make_unique<TPOInquiry>();
    // Refers to a dataset inside the window, so it must not be used once the window has closed.
    TDataSet& lines = inquiry->Data().pod;
    ASSERT_TRUE(inquiry->Data().GoToOrder(QStringLiteral("000001")));
    QTemporaryDir files;
    const QString drawing = files.filePath(QStringLiteral("drawing.pdf"));
    // Creates an empty file; the temporary object closes it at the end of the statement.
    QFile(drawing).open(QIODevice::WriteOnly);
    // The callback captures this and addFile by reference, so changing them between clicks steers
    // the same callback into another round.
    int choice = TPOInqNoteSelect::OrderLineNote;
    bool addFile = true;
    // Called for each dialog the notes button opens: first the choice of note, then the
    // attachments or the memo. The casts tell which one it is, and at most one of them matches.
    inquiry->RunDialog = [&](QDialog& dialog) {
        if (auto* select = qobject_cast<TPOInqNoteSelect*>(&dialog)) {
            EXPECT_EQ(select->Choices->count(), 4);
            select->Choices->setCurrentRow(choice);
        }
        if (auto* notes = qobject_cast<TAttachments*>(&dialog)) {
            // Replaces the test for network files, so that a drawing in a temporary folder is
            // accepted.
            notes->IsNetworkFile = [](const QString&) { return true; };
            notes->show();
            if (addFile) {
                // The file choice has to be scripted before the click, because AddClick asks for
                // it at once; the answer for the delete question is set first for the same reason.
                script.openFile(drawing);
                notes->AddClick();
            } else {
                notes->SelectFile(drawing);
                script.answer(DialogButton::Ok, QStringLiteral("delete the link"));
                notes->DeleteClick();
            }
        }
        if (auto* memo = qobject_cast<TMemoDialog*>(&dialog))
            memo->SetText(QStringLiteral("Deliver to gate 2"));
        return int(QDialog::Accepted);
    };
    inquiry->NotesClick();
    // The line's flag follows its links: set once the drawing is attached, cleared when the only
    // link is gone.
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("notesflag")).AsBoolean());
    addFile = false;
    inquiry->NotesClick();
    EXPECT_FALSE(lines.FieldByName(QStringLiteral("notesflag")).AsBoolean());

    choice = TPOInqNoteSelect::OrderHeaderNote;
    inquiry->NotesClick();
    // The note is so far only in the edit buffer of the header. The open edit shows that accepting
    // the memo does not post it, so closing has to.
    EXPECT_EQ(inquiry->Data().poh.State(), TDataSetState::dsEdit);
    inquiry->show();
    EXPECT_TRUE(inquiry->close());
    // Ownership is given up before the deferred delete is delivered; otherwise the pointer would
    // delete the window a second time.
    inquiry.release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A table of its own sees only what was posted, not the window's edit buffer.
    TtbTable stored(&QZDM->KQDATA);
    stored.SetTableName(QStringLiteral("poheader"));
    stored.Open();
    ASSERT_TRUE(stored.FindKey({ QStringLiteral("000001") }));
    EXPECT_TRUE(stored.FieldByName(QStringLiteral("pohnote")).AsString().contains(QStringLiteral("Deliver to gate 2")));
}

// Covers two ways of searching: the dialog, and typing straight into the order grid.
TEST_F(InquiryWindowsTest, TypedQuotesAndBracketsAreSearchedAsThemselves)
{
    TPOInquiry inquiry;
    // The search dialog: each text is located as typed; OK hands over the order.
    inquiry.RunDialog = [](QDialog& dialog) {
        auto* search = qobject_cast<TSearchDlg*>(&dialog);
        // An ASSERT returns without a value and so cannot stand in a callback that returns int;
        // hence the expectation followed by a check by hand.
        EXPECT_NE(search, nullptr);
        if (search == nullptr)
            return int(QDialog::Rejected);
        // None of these is an order number, and after each the search table must be at 000001.
        // Read as a condition, "' or 1=1" would fail or match everything.
        for (const char* typed : { "'", "[", "' or 1=1", "00000]" }) {
            search->Edit->setText(QLatin1String(typed));
            EXPECT_EQ(search->searchtbl.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("000001"))
                << typed;
        }
        search->Edit->setText(QStringLiteral("000002"));
        search->OKClick();
        return int(QDialog::Accepted);
    };
    inquiry.SearchClick();
    EXPECT_EQ(inquiry.Data().poh.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("000002"));
    // The incremental search takes "/" and ignores a quote.
    inquiry.pohgrid->View().setFocus();
    // Seven keys are typed and six are kept: without the quote the text is 000001. The grid stood
    // on 000002, so the move shows that the search went on past the quote.
    QTest::keyClicks(&inquiry.pohgrid->View(), QStringLiteral("00000'1"));
    EXPECT_EQ(inquiry.Data().SearchText(), QStringLiteral("000001"));
    EXPECT_EQ(inquiry.Data().poh.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("000001"));
    // Nothing more is checked from here; the window is sized, opened to the receipts and put on
    // the line tab for the screenshot.
    inquiry.resize(1100, 520);
    QTreeWidgetItem* order = expanded(inquiry.TV1->topLevelItem(0));
    expanded(order->child(0));
    inquiry.TV1->setCurrentItem(order);
    inquiry.ShowTab(TPOInquiry::LineDetail);
    CaptureForReview(inquiry, QStringLiteral("order-inquiry"));
}

// A job typed as the order inquiry shows it ("24-1002") finds the orders
// whose key is "    241002", in the filter, the search dialog and the
// incremental search of the job-sorted list.
TEST_F(InquiryWindowsTest, AJobTypedAsShownIsFilteredAndSought)
{
    {
        // The block ends before the window is built, so this table object is gone by the time the
        // inquiry reads the changed order.
        TtbTable headers(&QZDM->KQDATA);
        headers.SetTableName(QStringLiteral("poheader"));
        headers.Open();
        ASSERT_TRUE(headers.FindKey({ QStringLiteral("000002") }));
        headers.Edit();
        headers.FieldByName(QStringLiteral("job")).SetAsString(FormatJob(QStringLiteral("24-1002")));
        headers.Post();
    }
    TPOInquiry inquiry;
    inquiry.show();
    // Walks the list to its end and leaves the dataset there, so anything needing a current order
    // has to position it again.
    const auto orders = [&inquiry] {
        QStringList numbers;
        TDataSet& poh = inquiry.Data().poh;
        for (poh.First(); !poh.Eof(); poh.Next())
            numbers << poh.FieldByName(QStringLiteral("ponumber")).AsString().trimmed();
        return numbers;
    };
    inquiry.RunDialog = [](QDialog& dialog) {
        auto* filter = qobject_cast<TFieldValueDialog*>(&dialog);
        EXPECT_NE(filter, nullptr);
        if (filter == nullptr)
            return int(QDialog::Rejected);
        EXPECT_EQ(filter->Field(), QStringLiteral("job"));
        // The text is typed key by key, so it passes through the edit's own key handling, which
        // setText would go round.
        filter->ValueEdit->setFocus();
        QTest::keyClicks(filter->ValueEdit, QStringLiteral("24-1002"));
        return int(QDialog::Accepted);
    };
    inquiry.FilterClick();
    EXPECT_EQ(orders(), QStringList { QStringLiteral("000002") });
    // Accepting an empty value takes the filter off, and both orders are listed again.
    inquiry.RunDialog = [](QDialog& dialog) {
        auto* filter = qobject_cast<TFieldValueDialog*>(&dialog);
        filter->ValueEdit->clear();
        return int(QDialog::Accepted);
    };
    inquiry.FilterClick();
    EXPECT_EQ(orders().size(), 2);

    inquiry.RunDialog = [](QDialog& dialog) {
        auto* search = qobject_cast<TSearchDlg*>(&dialog);
        EXPECT_NE(search, nullptr);
        if (search == nullptr)
            return int(QDialog::Rejected);
        // The index is chosen before typing, since the text is to be read as a job. The start
        // "24-10" is enough to find 000002.
        search->SearchIndex->setCurrentText(QStringLiteral("Job"));
        search->Edit->setFocus();
        QTest::keyClicks(search->Edit, QStringLiteral("24-10"));
        EXPECT_EQ(search->searchtbl.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("000002"));
        search->OKClick();
        return int(QDialog::Accepted);
    };
    inquiry.SearchClick();
    EXPECT_EQ(inquiry.Data().poh.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("000002"));

    ASSERT_TRUE(inquiry.Data().SortByTitle(QStringLiteral("job")));
    inquiry.Data().poh.First();
    // Clears the earlier search text, so that the keys typed next start a new one.
    inquiry.Data().ClearSearch();
    inquiry.pohgrid->View().setFocus();
    QTest::keyClicks(&inquiry.pohgrid->View(), QStringLiteral("24-1"));
    EXPECT_EQ(inquiry.Data().poh.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("000002"));
}

// The tree's highlight follows typed keys, and each job chosen shows its own
// orders' lines, none for a job without orders.
TEST_F(InquiryWindowsTest, OrdersByJobShowTheTypedJobAndOnlyItsOrders)
{
    const QString job = FormatJob(QStringLiteral("24-1002"));
    {
        // The order's header names the job too, as an order made for one job does.
        TtbTable orders(&QZDM->KQDATA);
        orders.SetTableName(QStringLiteral("poheader"));
        orders.Open();
        ASSERT_TRUE(orders.Locate(QStringLiteral("ponumber"), QStringLiteral("000001")));
        orders.Edit();
        orders.FieldByName(QStringLiteral("job")).SetAsString(job);
        orders.Post();
    }
    TPObyJob jobs;
    jobs.show();
    ASSERT_GT(jobs.Tree->topLevelItemCount(), 3);
    // Visits job 2 twice and goes backwards as well as forwards, so lines left over from the job
    // before would show up.
    for (int i : { 2, 0, 2, 1, 3 }) {
        jobs.Tree->setCurrentItem(jobs.Tree->topLevelItem(i));
        const QString current = jobs.Data().Master.FieldByName(QStringLiteral("JOB")).AsString();
        QStringList orders;
        TtbTable& lines = jobs.Data().PODetail;
        for (lines.First(); !lines.Eof(); lines.Next())
            orders << lines.FieldByName(QStringLiteral("ponumber")).AsString().trimmed();
        // An order appears once for each of its lines; only the distinct numbers matter here.
        orders.removeDuplicates();
        SCOPED_TRACE(current.toStdString());
        EXPECT_EQ(orders, current == job ? QStringList { QStringLiteral("000001") } : QStringList());
    }
    // Starts from the first job, so that the typed keys have to move the highlight. They are typed
    // without the dash, while the node shows 24-1002.
    jobs.Tree->setCurrentItem(jobs.Tree->topLevelItem(0));
    jobs.Tree->setFocus();
    QTest::keyClicks(jobs.Tree, QStringLiteral("241002"));
    EXPECT_EQ(jobs.Data().Master.FieldByName(QStringLiteral("JOB")).AsString(), job);
    ASSERT_NE(jobs.Tree->currentItem(), nullptr);
    EXPECT_TRUE(jobs.Tree->currentItem()->text(0).startsWith(QStringLiteral("24-1002 ")))
        << jobs.Tree->currentItem()->text(0).toStdString();
}

TEST_F(InquiryWindowsTest, OrdersByJobVendorAndEquipmentListTheOrder)
{
    // A layout belonging to order entry. It is planted here and read back after the job inquiry
    // has reset its columns and closed, to show that the inquiry leaves it alone.
    const QString orderEntryKey = QStringLiteral("Software\\Quorvel\\PO\\POEntryPODetailGrid");
    {
        TRegistry settings;
        settings.OpenKey(u'\\' + orderEntryKey, true);
        settings.WriteString(QStringLiteral("Columns"), QStringLiteral("kept"));
    }
    {
        TPObyJob jobs;
        jobs.Tree->setFocus();
        QTest::keyClicks(jobs.Tree, QStringLiteral("241002"));
        EXPECT_EQ(jobs.Data().Master.FieldByName(QStringLiteral("JOB")).AsString(), FormatJob(QStringLiteral("24-1002")));
        jobs.SwitchClick();
        EXPECT_TRUE(jobs.Data().LineMode());
        jobs.Tree->Rebuild();
        QTreeWidgetItem* job = nullptr;
        // The blanks after the number keep a longer job, such as 24-10021, from matching.
        for (int i = 0; i < jobs.Tree->topLevelItemCount(); ++i)
            if (jobs.Tree->topLevelItem(i)->text(0).startsWith(QStringLiteral("24-1002   ")))
                job = jobs.Tree->topLevelItem(i);
        ASSERT_NE(job, nullptr);
        ASSERT_EQ(expanded(job)->childCount(), 1);
        EXPECT_EQ(job->child(0)->text(0), QStringLiteral("000001"));
        jobs.SwitchClick();
        EXPECT_FALSE(jobs.Data().LineMode());
        // A typed quote in the filter is a value: no job matches it.
        jobs.RunDialog = [](QDialog& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>();
            edit->setText(QStringLiteral("2' or '1'='1"));
            return int(QDialog::Accepted);
        };
        jobs.FilterClick();
        EXPECT_TRUE(jobs.Data().Master.IsEmpty());
        jobs.ResetColumnsClick();
        EXPECT_GT(fieldsOf(*jobs.PODetailGrid).size(), 5);
        jobs.show();
        // The filter that matches no job is still on at this point, so closing has to remove it
        // from the job list other windows share.
        EXPECT_TRUE(jobs.close());
    }
    EXPECT_FALSE(KQJCDM->JOBS1.Filtered()) << "closing takes the filter off the shared job list";
    TRegistry settings;
    ASSERT_TRUE(settings.OpenKeyReadOnly(u'\\' + orderEntryKey));
    EXPECT_EQ(settings.ReadString(QStringLiteral("Columns")), QStringLiteral("kept"));

    TPObySupplier vendors;
    vendors.Tree->setFocus();
    QTest::keyClicks(vendors.Tree, QStringLiteral("AC"));
    EXPECT_EQ(vendors.Data().SoughtText(), QStringLiteral("AC"));
    EXPECT_EQ(vendors.Data().Master.FieldByName(QStringLiteral("VENDOR")).AsString().trimmed(), QStringLiteral("ACME"));
    EXPECT_EQ(vendors.Data().POHeader.RecordCount(), 2);
    // Without this, "12" would be added to the "AC" already sought.
    vendors.Data().ClearSearch();
    QTest::keyClicks(vendors.Tree, QStringLiteral("12"));
    // A number is padded on the left to ten characters, here eight blanks and 12, while "AC" above
    // was sought as typed.
    EXPECT_EQ(vendors.Data().SoughtText(), QStringLiteral("        12"));

    TPObyEquip equipment;
    // The equipment locate matches anywhere in the code.
    const QString excavator = FormatEquipment(QStringLiteral("EXC-002"));
    // mid(1) drops the first character of the code, so a match from the beginning could not find
    // it.
    ASSERT_TRUE(equipment.Data().LocateMaster(QStringLiteral("EQUIP"), excavator.trimmed().mid(1)));
    EXPECT_EQ(equipment.Data().Master.FieldByName(QStringLiteral("EQUIP")).AsString(), excavator);
    ASSERT_EQ(equipment.Data().PODetail.RecordCount(), 1);
    EXPECT_EQ(equipment.Data().PODetail.FieldByName(QStringLiteral("SupName")).AsString().trimmed(),
        QStringLiteral("Acme Lumber"));
    // Counts the dialogs: the record view must open exactly one, which the callback dismisses by
    // returning 0.
    int shown = 0;
    equipment.RunDialog = [&shown](QDialog&) {
        ++shown;
        return 0;
    };
    equipment.RecordViewClick();
    EXPECT_EQ(shown, 1);
}

}
