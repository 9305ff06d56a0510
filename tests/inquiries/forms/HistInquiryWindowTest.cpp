// "Order History Inquiry" offscreen beside the order inquiry, both over the
// README's first order (the history files holding copies of the live rows):
// what differs between them, the first opening after the order inquiry's,
// the locate dialog and a header note kept in history on Finish.

#include "inquiries/forms/UPOHistInquiry.h"

#include <functional>

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include "data/TableScope.h"
#include "data/UQZDM.h"
#include "inquiries/InquiryColumns.h"
#include "inquiries/forms/UFieldValueDialog.h"
#include "inquiries/forms/UPOInqNoteSelect.h"
#include "platform/db/Field.h"
#include "platform/settings/Registry.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBTreeView.h"
#include "platform/ui/MemoDialog.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/inquiries/InquiryRows.h"

namespace histinquirytest {

// Checks the order history inquiry against the order inquiry on the same rows. The fixture stores
// one received and invoiced order and copies the live files into the history files before a test
// opens a window, so any difference read comes from the windows rather than the data. One test
// runs a table of readings over both windows. The others look at the grids right after opening and
// follow a note from its dialog to the stored history row. The tables share the QZDM connection,
// and dialog failures gathered by the script are checked after each test.
QStringList gridFields(const TDBGrid& grid)
{
    QStringList fields;
    for (const GridColumn& column : grid.Columns())
        fields << column.fieldName;
    return fields;
}

// Every live row of the order, receipt and invoice files copied into its
// history file, as the moves would leave them.
void copyLiveRowsIntoHistory()
{
    // Live file first, history file second: the loop unpacks the pairs in that order, so a swapped
    // pair would write into the live rows.
    const char* pairs[][2] = { { "poheader", "histpoh" }, { "podetail", "histpod" }, { "recheader", "hstrech" },
        { "recdetail", "hstrecd" }, { "rectrans", "hstrectr" }, { "apindetail", "hstapid" },
        { "apintrans", "hstapitr" } };
    for (const auto& [liveFile, historyFile] : pairs) {
        TtbTable live(&QZDM->KQDATA);
        TtbTable history(&QZDM->KQDATA);
        OpenTableOn(live, liveFile);
        OpenTableOn(history, historyFile);
        // Copied, not moved: the window compares each live row with its copy.
        for (live.First(); !live.Eof(); live.Next()) {
            history.Append();
            // Walks the history file's fields, not the live file's: a live field with no
            // counterpart is dropped, and a history field with none keeps what Append gave it.
            // Fields are matched by name, and both sides must be stored ones.
            for (int i = 0; i < history.FieldCount(); ++i) {
                TField& target = history.Fields(i);
                if (const TField* source = live.FindField(target.FieldName());
                    target.IsStored() && source != nullptr && source->IsStored())
                    target.SetValue(source->Value());
            }
            history.Post();
        }
    }
}

QString yesNo(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }

class HistInquiryWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order must be stored before the copy, which takes only the rows present when it
        // runs.
        inquirytest::storeReceivedAndInvoicedOrder(company);
        copyLiveRowsIntoHistory();
    }
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    ScriptedDialogService script;
    OrderEntryCompany company;
};

// One reading and the text expected from each window. The reading takes the order inquiry's type,
// which the history window also satisfies, so a single function serves both. Equal texts pin what
// must stay the same.
struct Difference {
    const char* what;
    std::function<QString(TPOInquiry&)> read;
    const char* live;
    const char* history;
};

TEST_F(HistInquiryWindowTest, TheHistoryInquiryDiffersFromTheOrderInquiryOnlyWhereItShould)
{
    // Keeps the requested order of the names, not the table's, and yields an empty text when none
    // is offered, which is what the history columns expect.
    const auto offered = [](const TDataSet& table, const QStringList& names) {
        QStringList found;
        for (const QString& name : names)
            if (OfferedFields(table).contains(name))
                found << name;
        return found.join(u',');
    };
    const Difference differences[] = {
        { "caption", [](TPOInquiry& w) { return w.windowTitle(); }, "Order Inquiry", "Order History Inquiry" },
        { "order node",
            [](TPOInquiry& w) -> QString {
                const QString text = w.TV1->topLevelItem(0)->text(0);
                // Replaces the changing date by a fixed mark. "PO 000001 - Acme Lumber - D" has
                // two separators, so its first two sections gain " - <date>"; the history text has
                // one separator and stays as it is.
                return text.section(QStringLiteral(" - "), 0, 1)
                    + (text.count(QStringLiteral(" - ")) > 1 ? QStringLiteral(" - <date>") : QString());
            },
            "PO 000001 - Acme Lumber - <date>", "PO 000001 - Acme Lumber" },
        { "receipts and invoice under the order",
            [](TPOInquiry& w) {
                QTreeWidgetItem* order = w.TV1->topLevelItem(0);
                // Each level is expanded before its children are read: child() gives null for a
                // missing index, and reading text from that would crash the test.
                order->setExpanded(true);
                order->child(0)->setExpanded(true);
                return QStringList { order->child(0)->text(0), order->child(1)->text(0),
                    order->child(0)->child(0)->text(0) }
                    .join(QStringLiteral("|"));
            },
            "Receipt 000001 - A-5501|Receipt 000002 - D-2|Invoice A-5501",
            "Receipt 000001 - A-5501|Receipt 000002 - D-2|Invoice A-5501" },
        { "user fields offered",
            [&](TPOInquiry& w) { return offered(w.Data().poh, { "pouser1", "pouser2", "pouser3", "pouser4" }); },
            "pouser1,pouser2,pouser3,pouser4", "" },
        { "header note column",
            [](TPOInquiry& w) {
                const TField& note = w.Data().poh.FieldByName(QStringLiteral("pohnote"));
                // Label, tag and rich-text flag in one text, so "Note/1/no" means label "Note",
                // tag 1 and plain text.
                return QStringList { note.DisplayLabel(), QString::number(note.Tag()),
                    yesNo(w.pohgrid->Model().IsRichTextColumn(QStringLiteral("pohnote"))) }
                    .join(QStringLiteral("/"));
            },
            "pohnote/0/yes", "Note/1/no" },
        { "line columns offered",
            [&](TPOInquiry& w) { return offered(w.Data().pod, { "requisitionno", "unitsinsum", "Notes" }); },
            "requisitionno,unitsinsum,Notes", "" },
        { "line unit rate format",
            [](TPOInquiry& w) { return w.Data().pod.FieldByName(QStringLiteral("unitrate")).DisplayFormat(); },
            "0.0000", "" },
        { "change-order note as rich text",
            [](TPOInquiry& w) { return yesNo(w.COGrid->Model().IsRichTextColumn(QStringLiteral("povarnote"))); },
            "yes", "no" },
        { "line attachments column",
            [](TPOInquiry& w) { return yesNo(w.Data().pod.FindField(QStringLiteral("Attachments")) != nullptr); },
            "yes", "yes" },
        { "invoice line number label",
            [](TPOInquiry& w) {
                return w.Data().apintrans.FieldByName(QStringLiteral("invoicelineno")).DisplayLabel();
            },
            "Invoice Line Number", "Invoice" },
        { "order grid layout",
            [](TPOInquiry& w) { return w.pohgrid->LayoutKey().section(u'\\', -1); }, "POInquirypohgrid",
            "POHistInquirypohgrid" },
        { "line grid layout", [](TPOInquiry& w) { return w.podgrid->LayoutKey().section(u'\\', -1); },
            "POInquiryPODgrid", "POInquiryPODgrid" },
        { "order lines shown",
            [](TPOInquiry& w) { return QString::number(w.Data().pod.RecordCount()); }, "4", "4" },
    };
    // Both windows stay open for the whole table, so a reading that changes one, such as expanding
    // the tree, is still in effect for later rows.
    TPOInquiry live;
    TPOHistInquiry history;
    for (const Difference& d : differences) {
        // Names the row in a failure message; the checks below do not stop the test, so the
        // remaining rows are still compared.
        SCOPED_TRACE(d.what);
        EXPECT_EQ(d.read(live), QLatin1String(d.live));
        EXPECT_EQ(d.read(history), QLatin1String(d.history));
    }
    EXPECT_TRUE(history.Data().pod.ReadOnly());
}

TEST_F(HistInquiryWindowTest, AfterTheOrderInquiryTheFirstHistoryOpeningShowsTheOrderNumberOnly)
{
    {
        // Closed again at the end of this scope, so its destructor has run before the history
        // window is built.
        TPOInquiry live;
    }
    TPOHistInquiry first;
    EXPECT_EQ(gridFields(*first.pohgrid), QStringList { QStringLiteral("ponumber") });
    // Only the first line column is pinned here, while the order grid's whole list is compared
    // above.
    EXPECT_EQ(gridFields(*first.podgrid).first(), QStringLiteral("revextendedvalue"));
    // Two history inquiries side by side read the same orders.
    TPOHistInquiry second;
    EXPECT_EQ(second.TV1->topLevelItemCount(), first.TV1->topLevelItemCount());
}

TEST_F(HistInquiryWindowTest, LocateFindsAnOrderAndAHeaderNoteIsKeptInHistoryOnFinish)
{
    // Not deleted here: the deferred deletions sent after FinishClick may release it, so the
    // pointer must not be used past that point.
    auto* history = new TPOHistInquiry;
    // Stands in for running a dialog: it recognises each of the three by type, fills it in and
    // reports it accepted, so nothing waits for a user.
    history->RunDialog = [](QDialog& dialog) {
        if (auto* look = qobject_cast<TFieldValueDialog*>(&dialog)) {
            EXPECT_EQ(look->windowTitle(), QStringLiteral("Locate Field Value"));
            EXPECT_EQ(look->Field(), QStringLiteral("ponumber"));
            look->ValueEdit->setText(QStringLiteral("000002"));
        }
        if (auto* select = qobject_cast<TPOInqNoteSelect*>(&dialog))
            select->Choices->setCurrentRow(TPOInqNoteSelect::OrderHeaderNote);
        if (auto* memo = qobject_cast<TMemoDialog*>(&dialog))
            memo->SetText(QStringLiteral("Archived with its invoice"));
        return int(QDialog::Accepted);
    };
    // The search must come first: it moves the window to order 000002, the row the note is then
    // written to.
    history->SearchClick();
    EXPECT_EQ(history->Data().poh.FieldByName(QStringLiteral("ponumber")).AsString(), QStringLiteral("000002"));
    history->NotesClick();
    history->show();
    history->FinishClick();
    // Deferred deletions wait for an event loop, which this test never enters, so they are sent by
    // hand, for all receivers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A table opened afresh shows what reached the file, not what the window held.
    TtbTable stored(&QZDM->KQDATA);
    OpenTableOn(stored, "histpoh", "ponumber");
    // Stops the test if the key is missing, since the note read next would otherwise belong to
    // another row.
    ASSERT_TRUE(stored.FindKey({ QStringLiteral("000002") }));
    EXPECT_TRUE(stored.FieldByName(QStringLiteral("pohnote")).AsString().contains(QStringLiteral("Archived")));
}

}
