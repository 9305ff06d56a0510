// The guide's receipt import walk-through: the sample order committed in "Enter
// Orders", then a six-line file with two bad lines taken in through the
// "Import Receipts" window: one receipt posted, the two lines written back
// with their explanations, then corrected and imported as a second receipt
// (of a delivery of its own: no import makes a second receipt of one).
#include "receiving/forms/UImportReceipts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "data/UQZDM.h"
#include "orders/CloseOrders.h"
#include "orders/forms/UPOEntry.h"
#include "receiving/forms/UPORec.h"
#include "platform/db/FieldAccess.h"
#include "platform/db/FormatSettings.h"
#include "platform/os/OpenedImportFile.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBLookupCombo.h"
#include "platform/ui/Screenshot.h"
#include "platform/ui/ScriptedDialogService.h"
#include "tests/orders/OrderEntryCompany.h"
#include "tests/support/TestSupport.h"

namespace {

using fieldaccess::fieldOf;

// Calls painted each time widget is painted.
class PaintWatch final : public QObject {
public:
    PaintWatch(QWidget& widget, std::function<void()> painted)
        : painted_(std::move(painted))
    {
        widget.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted_();
        return false;
    }

private:
    std::function<void()> painted_;
};

class ImportReceiptsWalkThrough : public ::testing::Test {
protected:
    void SetUp() override { FormatSettings::SetShortDateFormat(QStringLiteral("MM/dd/yyyy")); }
    void TearDown() override { EXPECT_EQ(script.failures(), QStringList()); }

    // The README's first order, committed; its number.
    QString commitSampleOrder()
    {
        auto* orders = qobject_cast<TPOEntry*>(OpenPOEntry(area));
        EXPECT_NE(orders, nullptr);
        QTest::keyClick(orders->PONumber, Qt::Key_F11);
        const QString number = orders->Data().AssignedOrderNumber.trimmed();
        fieldOf(orders->Data().POHeader, "supplier").SetAsString(QStringLiteral("ACME"));
        orders->Data().POHeader.Post();
        AppendSampleOrderLines(orders->Data().PODetail);
        script.answer(DialogButton::Yes, QStringLiteral("Commit the order?"));
        orders->CommitAction->trigger();
        CloseMdiChild(*orders);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return number;
    }

    // The rate, original and revised value of each line of order, by poline.
    struct LinePrice {
        double rate, original, revised;
        bool operator==(const LinePrice&) const = default;
    };
    QMap<int, LinePrice> linePrices(const QString& order)
    {
        TtbTable lines(&QZDM->KQDATA);
        lines.SetTableName(QStringLiteral("podetail"));
        lines.Open();
        QMap<int, LinePrice> prices;
        for (lines.First(); !lines.Eof(); lines.Next())
            if (fieldOf(lines, "ponumber").AsString().trimmed() == order)
                prices.insert(fieldOf(lines, "poline").AsInteger(),
                    { fieldOf(lines, "unitrate").AsFloat(), fieldOf(lines, "origextendedvalue").AsFloat(),
                        fieldOf(lines, "revextendedvalue").AsFloat() });
        return prices;
    }

    int count(const char* file, const char* field, const QString& value)
    {
        TtbTable table(&QZDM->KQDATA);
        table.SetTableName(QLatin1String(file));
        table.Open();
        int found = 0;
        for (table.First(); !table.Eof(); table.Next())
            found += table.FieldByName(QLatin1String(field)).AsString().trimmed() == value ? 1 : 0;
        return found;
    }

    ScriptedDialogService script;
    DialogServiceInstallation installation { script };
    OrderEntryCompany company;
    QMdiArea area;
};

TEST_F(ImportReceiptsWalkThrough, ASixLineFileWithTwoBadLinesPostsOneReceipt)
{
    area.resize(1280, 720);
    area.show();
    QApplication::setActiveWindow(&area);
    const QString order = commitSampleOrder();
    ASSERT_FALSE(order.isEmpty());
    const QMap<int, LinePrice> committed = linePrices(order);
    ASSERT_EQ(committed.size(), 4);

    const QString file = testsupport::freshDir(QStringLiteral("import")) + QStringLiteral("/acme-5601.csv");
    const QStringList bad { QStringLiteral("A-5602,NOBODY,03/09/2026,%1,1,3,18,,,").arg(order),
        QStringLiteral("A-5602,ACME,03/45/2026,%1,2,20,6.85,,,").arg(order) };
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QStringList lines { QStringLiteral("A-5601,ACME,03/09/2026,%1,1,2,18,,,").arg(order),
            QStringLiteral("A-5601,ACME,03/09/2026,%1,2,10,6.85,,,").arg(order), bad.at(0),
            QStringLiteral("A-5601,ACME,03/09/2026,%1,3,2,,128.00,,").arg(order),
            QStringLiteral("A-5601,ACME,03/09/2026,%1,4,,,150,,").arg(order), bad.at(1) };
        for (const QString& line : lines)
            out.write((line + QStringLiteral("\r\n")).toUtf8());
    }

    TImportReceipts window(*QZDM);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Import Receipts"));
    EXPECT_TRUE(window.AsDeliveryDockets->isChecked());
    EXPECT_FALSE(window.RejectOverValue->isChecked());
    EXPECT_FALSE(window.RejectClosedOrders->isChecked());
    // "Import" without a file is refused before anything happens.
    QTest::mouseClick(window.ImportBtn, Qt::LeftButton);
    EXPECT_EQ(script.messages().last(), QStringLiteral("You must select an import file first."));

    script.openFile(file);
    QTest::mouseClick(window.BrowseBtn, Qt::LeftButton);
    EXPECT_EQ(window.FileName->text(), file);
    QTest::mouseClick(window.ImportBtn, Qt::LeftButton);
    EXPECT_EQ(script.messages().last(),
        QStringLiteral("1 receipt was imported and posted.\r2 lines were rejected and have been written back to "
                       "the original import file complete with explanations."));
    CaptureForReview(window, QStringLiteral("import-receipts"));

    // One receipt of four lines, posted as a delivery docket.
    ASSERT_EQ(count("recheader", "reference", QStringLiteral("A-5601")), 1);
    TtbTable header(&QZDM->KQDATA);
    header.SetTableName(QStringLiteral("recheader"));
    header.Open();
    ASSERT_TRUE(header.Locate(QStringLiteral("reference"), QStringLiteral("A-5601")));
    const QString receipt = fieldOf(header, "recnumber").AsString().trimmed();
    EXPECT_TRUE(fieldOf(header, "posted").AsBoolean());
    EXPECT_EQ(fieldOf(header, "type").AsInteger(), 1);
    EXPECT_NEAR(fieldOf(header, "recvalue").AsFloat(), 382.5, 1e-6);
    EXPECT_EQ(count("rectrans", "recnumber", receipt), 4);
    // The anchors came in at MAIN with a stock transaction of the receipt.
    EXPECT_EQ(count("ictrans", "referenceno", receipt), 1);
    {
        TtbTable orders(&QZDM->KQDATA);
        orders.SetTableName(QStringLiteral("poheader"));
        orders.Open();
        ASSERT_TRUE(orders.FindKey({ order }));
        EXPECT_EQ(fieldOf(orders, "postatus").AsInteger(), 4);
    }
    // A receipt records what came in: the committed lines keep their rates
    // and values, the grease received at 128.00 included.
    EXPECT_EQ(linePrices(order), committed);
    // The two bad lines are back in the file in the order they were read, each followed by why.
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(in.readAll());
    EXPECT_EQ(written,
        bad.at(1) + QStringLiteral("\r\nInvalid Receipt Date :\r\n") + bad.at(0)
            + QStringLiteral("\r\nInvalid Vendor :Vendor not consistant with the PONumber :\r\n"));

    // Corrected as the guide says, the two lines are a second receipt, of
    // A-5602: 3 boxes of anchors and 20 pieces of lumber (191.00), and the
    // file is left empty.
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (QString line : bad)
            out.write((line.replace(QStringLiteral("NOBODY"), QStringLiteral("ACME"))
                              .replace(QStringLiteral("03/45/2026"), QStringLiteral("03/09/2026"))
                          + QStringLiteral("\r\n"))
                    .toUtf8());
    }
    QTest::mouseClick(window.ImportBtn, Qt::LeftButton);
    EXPECT_EQ(script.messages().last(), QStringLiteral("1 receipt was imported and posted."));
    EXPECT_EQ(count("recheader", "reference", QStringLiteral("A-5601")), 1);
    ASSERT_EQ(count("recheader", "reference", QStringLiteral("A-5602")), 1);
    header.Refresh();
    for (header.First(); !header.Eof(); header.Next())
        if (fieldOf(header, "reference").AsString().trimmed() == QStringLiteral("A-5602")) {
            EXPECT_NEAR(fieldOf(header, "recvalue").AsFloat(), 191.0, 1e-6);
            EXPECT_EQ(count("rectrans", "recnumber", fieldOf(header, "recnumber").AsString().trimmed()), 2);
        }
    {
        QFile again(file);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), QByteArray());
    }

    // Only a committed change order moves them: closing the order commits
    // one of what is left, and the grease line's rate stays its revised
    // value over its quantity (128.00 / 2), while the original value stays.
    std::vector<orders::CloseRow> rows { { order, { true, true }, orders::CloseProcessed::None, {} } };
    orders::RunCloseOrders(QZDM->KQDATA, rows, 0, QDate::currentDate());
    const LinePrice grease = linePrices(order).value(3);
    EXPECT_DOUBLE_EQ(grease.revised, 128.0);
    EXPECT_DOUBLE_EQ(grease.rate, 64.0);
    EXPECT_DOUBLE_EQ(grease.original, committed.value(3).original);

    QTest::mouseClick(window.FinishBtn, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

// The bar follows the run: while the lines are worked through it is painted
// further along each time, and the run ends with it full and the counter at
// the lines done, for a short file as for one of several hundred lines.
TEST_F(ImportReceiptsWalkThrough, TheBarAdvancesWithTheLinesAndEndsFull)
{
    struct Case {
        const char* name;
        int lines;
    };
    for (const Case& c : { Case { "three lines", 3 }, Case { "250 lines", 250 } }) {
        SCOPED_TRACE(c.name);
        const QString file = testsupport::freshDir(QStringLiteral("import")) + QStringLiteral("/short.csv");
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            // Lines short of fields: each is read, rejected and written back.
            for (int line = 0; line < c.lines; ++line)
                out.write(QStringLiteral("R-%1,ACME,03/09/2026\r\n").arg(line).toUtf8());
        }
        TImportReceipts window(*QZDM);
        window.show();
        window.FileName->setText(file);
        // What the clerk sees: the bar's value each time it is painted during the run.
        QList<int> painted;
        bool running = false;
        PaintWatch watch(*window.Progress, [&] {
            if (running)
                painted << window.Progress->value();
        });
        running = true;
        QTest::mouseClick(window.ImportBtn, Qt::LeftButton);
        running = false;
        EXPECT_TRUE(script.messages().last().startsWith(
            QStringLiteral("0 receipts were imported and posted.\r%1 lines were rejected").arg(c.lines)));
        ASSERT_GE(painted.size(), std::min(c.lines, 100) - 1);
        EXPECT_GT(painted.first(), 0);
        EXPECT_TRUE(std::is_sorted(painted.begin(), painted.end()));
        EXPECT_EQ(window.Progress->maximum(), c.lines);
        EXPECT_EQ(window.Progress->value(), c.lines);
        EXPECT_EQ(window.Counter->text(), QString::number(c.lines));
    }
}

// A file just written is waited for until it stands still: meanwhile the
// bar says so, and once the run is over it shows its share done again. Its
// time is set ahead of the folder's clock, so the import waits a quiet
// period from when it first sees the file however long the window took to
// come up.
TEST_F(ImportReceiptsWalkThrough, TheWaitForTheFileIsSaidOnTheBar)
{
    const QString file = testsupport::freshDir(QStringLiteral("import")) + QStringLiteral("/young.csv");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("R-1,ACME,03/09/2026\r\n");
    }
    const struct timespec times[2] = { { 0, UTIME_OMIT }, { ::time(nullptr) + 3600, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    OpenedImportFile::QuietPeriod = std::chrono::milliseconds(300);
    TImportReceipts window(*QZDM);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.FileName->setText(file);
    QStringList shown;
    PaintWatch watch(*window.Progress, [&] {
        if (shown.isEmpty() || shown.last() != window.Progress->text())
            shown << window.Progress->text();
    });
    QTest::mouseClick(window.ImportBtn, Qt::LeftButton);
    OpenedImportFile::QuietPeriod = {};
    EXPECT_TRUE(shown.contains(QStringLiteral("Waiting for the file to stand still ..."))) << shown.join(u'|').toStdString();
    EXPECT_EQ(window.Progress->text(), QStringLiteral("100%"));
    EXPECT_TRUE(script.messages().last().startsWith(QStringLiteral("0 receipts were imported and posted.")));
}

// "Receipting" kept open while Tools > Import Receipts runs: its receipt
// list ("Find Receipt") holds the receipt the import wrote, which can be
// chosen, and the steps through the receipts show the receipt stored before
// with its date, as after opening the window again.
TEST_F(ImportReceiptsWalkThrough, ReceiptingOpenMeanwhileFollowsWhatTheImportWrote)
{
    area.resize(1280, 720);
    area.show();
    QApplication::setActiveWindow(&area);
    const QString order = commitSampleOrder();
    ASSERT_FALSE(order.isEmpty());

    auto* window = new TPORec(&area);
    ShowMdiChild(area, window);
    PORecData& data = window->Data();
    QTest::keyClick(window->Vendor, Qt::Key_F11);
    window->Vendor->setFocus();
    QTest::keyClicks(window->Vendor, QStringLiteral("ACME"));
    QTest::keyClick(window->Vendor, Qt::Key_Return);
    const QDate stored = fieldOf(data.RecHeader, "recdate").AsDate();
    ASSERT_TRUE(stored.isValid());
    window->NewClick();
    data.GoFirst();
    const QString pending = data.ReceiptNumber();
    ASSERT_FALSE(pending.trimmed().isEmpty());
    window->NewClick();
    // The list read once before the import.
    window->ReceiptNo->DropDown();
    window->ReceiptNo->CloseUp(false);

    const QString file = testsupport::freshDir(QStringLiteral("import")) + QStringLiteral("/acme-5601.csv");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QStringLiteral("A-5601,ACME,03/09/2026,%1,1,2,18,,,\r\n").arg(order).toUtf8());
    }
    {
        TImportReceipts import(*QZDM);
        import.FileName->setText(file);
        QTest::mouseClick(import.ImportBtn, Qt::LeftButton);
        EXPECT_EQ(script.messages().last(), QStringLiteral("1 receipt was imported and posted."));
        QTest::mouseClick(import.FinishBtn, Qt::LeftButton);
    }
    TtbTable headers(&QZDM->KQDATA);
    headers.SetTableName(QStringLiteral("recheader"));
    headers.Open();
    ASSERT_TRUE(headers.Locate(QStringLiteral("reference"), QStringLiteral("A-5601")));
    const QString imported = fieldOf(headers, "recnumber").AsString();

    window->ReceiptNo->DropDown();
    TDataSet& list = *window->ReceiptNo->DropDownGrid().DataSet();
    EXPECT_TRUE(list.Locate(QStringLiteral("recnumber"), imported));
    window->ReceiptNo->CloseUp(false);
    EXPECT_TRUE(data.ShowReceipt(imported.trimmed()));
    EXPECT_EQ(data.ReceiptNumber().trimmed(), imported.trimmed());

    for (const auto& [name, step] : { std::pair { "First", &PORecData::GoFirst },
             std::pair { "Last", &PORecData::GoLast }, std::pair { "Prior", &PORecData::GoPrior } }) {
        SCOPED_TRACE(name);
        window->NewClick();
        (data.*step)();
        EXPECT_EQ(data.ReceiptNumber(), pending);
        EXPECT_EQ(fieldOf(data.RecHeader, "recdate").AsDate(), stored);
        EXPECT_EQ(window->VendorName->text(), QStringLiteral("Acme Lumber & Supply"));
    }
    window->FinishClick();
}

}
