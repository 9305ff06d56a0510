// The guide's walk-through of Enter Requisitions on the sample company:
// requisition 000001 with a stock, a job, an equipment and an account line
// typed with the pickers, the item set of the cement, the lines sorted by
// vendor and the zoom of the job line; its pictures for docs/guide/requisitions.md.
#include <QCheckBox>
#include <QTabWidget>

#include "data/forms/UItemLookup.h"
#include "data/host/HostKeyFormat.h"
#include "data/host/forms/UCategoryLookup.h"
#include "data/host/forms/UCostCodeLookup.h"
#include "data/host/forms/UJobLookup.h"
#include "platform/ui/Screenshot.h"
#include "requisitions/forms/UREQDetailZoom.h"
#include "requisitions/forms/URequPickers.h"
#include "tests/requisitions/RequisitionWindowFixture.h"

namespace {

using SampleRequisitionWalkThrough = RequisitionWindowFixture;

// Accepts the picker of type Picker after searching text.
template <typename Picker> std::function<int(QDialog&)> choose(const QString& text)
{
    // The text is captured by value because the returned function runs after choose has ended.
    return [text](QDialog& dialog) {
        auto* picker = qobject_cast<Picker*>(&dialog);
        EXPECT_NE(picker, nullptr) << text.toStdString();
        if (picker == nullptr)
            return int(QDialog::Rejected);
        picker->show();
        picker->SetSearchText(text);
        // Accepting straight after the search takes what the search found, without a click in the
        // list.
        picker->accept();
        return dialog.result();
    };
}

// Lines are entered in two ways: pick runs a lookup for a column, set writes a field directly.
// Both act on the row being appended, so each line goes from Append through its fields to Post.
TEST_F(SampleRequisitionWalkThrough, FourLinesAnItemSetASortAndTheZoom)
{
    area.resize(1100, 700);
    area.show();
    TRequisition& window = open();
    window.NewReqClick();
    ASSERT_EQ(window.ReqLst->text(), QStringLiteral("000001"));
    TDataSet& lines = window.DM().ReqDetail;
    // The handler must be in place and the column selected before LineColumnF4, which opens the
    // picker for that column. The handler stays installed until the next pick or assignment
    // replaces it.
    const auto pick = [&](const char* field, std::function<int(QDialog&)> run) {
        window.RunDialog = std::move(run);
        window.ReqGrid->SetSelectedField(QLatin1String(field));
        window.LineColumnF4();
    };
    const auto set = [&](const char* field, const QVariant& value) {
        lines.FieldByName(QLatin1String(field)).SetValue(value);
    };

    // Stock: the cement, whose set adds two rebars to each bag.
    lines.Append();
    pick("itemcode", choose<TItemLookup>(QStringLiteral("CEMENT-94")));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("itemcode")).AsString(), QStringLiteral("CEMENT-94"));
    set("location", QStringLiteral("MAIN"));
    set("unitofmeasure", QStringLiteral("BAG"));
    set("origqtyordered", 10);
    // Queued before Post, because posting the cement line is what raises the question about its
    // associated items.
    script.answer(DialogButton::Ok, QStringLiteral("Item CEMENT-94 has associated items."));
    lines.Post();

    // Job: job, cost code and category from their pickers.
    lines.Last();
    lines.Append();
    pick("job", choose<TJobLookup>(QStringLiteral("24-1002")));
    pick("costcode", choose<TCostCodeLookup>(QStringLiteral("06-10-100")));
    pick("category", choose<TCategoryLookup>(QStringLiteral("MAT")));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("category")).AsString().trimmed(), QStringLiteral("MAT"));
    set("vendor", QStringLiteral("ACME"));
    set("description", QStringLiteral("2x6x10 SPF framing lumber"));
    set("origqtyordered", 120);
    set("unitrate", 6.85);
    lines.Post();

    // Equipment and account lines, typed.
    lines.Append();
    set("equipment", QStringLiteral("EXC-002"));
    set("equipcostcode", QStringLiteral("01-20"));
    set("itemcode", QStringLiteral("GREASE-EP2"));
    set("origqtyordered", 2);
    lines.Post();
    lines.Append();
    set("glaccount", QStringLiteral("01-10-55000.00"));
    set("description", QStringLiteral("Safety signs and barricade tape"));
    set("origextendedvalue", 150);
    lines.Post();

    // Four lines were entered by hand and the item set of the cement added one, which makes five.
    EXPECT_EQ(rowCount("reqdetail"), 5);
    for (lines.First(); !lines.Eof(); lines.Next())
        EXPECT_EQ(lines.FieldByName(QStringLiteral("LineError")).AsInteger(), 1)
            << lines.FieldByName(QStringLiteral("itemcode")).AsString().toStdString()
            << lines.FieldByName(QStringLiteral("description")).AsString().toStdString();

    window.SortLines(QStringLiteral("vendor"), 1);
    // Lines without a vendor give empty strings, which compare lowest, so they are expected ahead
    // of the named vendors. The comparison ignores case.
    QStringList vendors = shownVendors(window);
    QStringList sorted = vendors;
    std::sort(sorted.begin(), sorted.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(vendors, sorted);
    // The window sits inside an MDI subwindow, so its parent is resized to set the size of the
    // picture.
    window.parentWidget()->resize(1090, 480);
    window.ReqGrid->SetSelectedField(QStringLiteral("Source"));
    CaptureForReview(window, QStringLiteral("requisition-entry-sample"));

    // shownVendors left the dataset past the last line, so the job line has to be found again. The
    // zoom below is expected to show this line.
    ASSERT_TRUE(lines.Locate(QStringLiteral("description"), QStringLiteral("2x6x10 SPF framing lumber")));
    bool zoomed = false;
    window.RunDialog = [&](QDialog& dialog) {
        auto* zoom = qobject_cast<TREQDetailZoom*>(&dialog);
        EXPECT_NE(zoom, nullptr);
        if (zoom == nullptr)
            return int(QDialog::Rejected);
        zoomed = true;
        // The line has a job and no item code, so the job page must be shown and the item page
        // must not.
        EXPECT_TRUE(zoom->PageShown(TPODetailZoom::JobInfo));
        EXPECT_FALSE(zoom->PageShown(TPODetailZoom::ItemInfo));
        zoom->show();
        CaptureForReview(*zoom, QStringLiteral("requisition-line-zoom"));
        zoom->OKClick();
        return zoom->result();
    };
    window.ReqGridIButtonClick();
    // Without this flag the test would pass even if the button opened no dialog, because the
    // checks inside the handler would not run.
    EXPECT_TRUE(zoomed);
}

}
