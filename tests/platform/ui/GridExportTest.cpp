/*
 * Renders one small table as quoted tab-separated text, as SYLK and as HTML, then sends it to a
 * file and to the clipboard. sample() builds the table afresh on each call, so a test can change
 * its copy, as the HTML checks do with the row colours. The text document is compared literally
 * once and then serves as the expected content of the written file and of the clipboard's plain
 * text.
 */
#include "platform/ui/GridExport.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

// The cells hold what the formats must escape or convert: a double quote, a semicolon, markup
// characters, a line break and numbers kept as text.
GridExportTable sample()
{
    GridExportTable table;
    table.title = QStringLiteral("Order Lines");
    table.headers = QStringList { "Item", "Description", "Qty" };
    table.rows = {
        { "CEM-01", "Cement \"GP\"; 20kg", "12.5" },
        { "B&Q<1>", "Two\nlines", "-3" },
    };
    return table;
}

}

TEST(GridExport, FormatsKeepAwkwardTextIntact)
{
    // Rows end in CR LF, while the line break inside a cell stays a bare LF within its quotes.
    EXPECT_EQ(GridExportDocument(sample(), GridExportFormat::Text),
        QStringLiteral("\"Order Lines\"\r\n\"Item\"\t\"Description\"\t\"Qty\"\r\n"
                       "\"CEM-01\"\t\"Cement \"\"GP\"\"; 20kg\"\t\"12.5\"\r\n"
                       "\"B&Q<1>\"\t\"Two\nlines\"\t\"-3\"\r\n"));

    const QString sylk = GridExportDocument(sample(), GridExportFormat::Sylk);
    EXPECT_TRUE(sylk.startsWith(QStringLiteral("ID;")));
    EXPECT_TRUE(sylk.contains(QStringLiteral("C;Y1;X1;K\"Order Lines\"\r\n")));
    EXPECT_TRUE(sylk.contains(QStringLiteral("C;Y2;X3;K\"Qty\"\r\n")));
    // The title takes row 1 and the headers row 2, so the first data row is Y3. The semicolon
    // separates SYLK fields and is therefore doubled, like the quote.
    EXPECT_TRUE(sylk.contains(QStringLiteral("C;Y3;X2;K\"Cement \"\"GP\"\";; 20kg\"\r\n")));
    EXPECT_TRUE(sylk.contains(QStringLiteral("C;Y3;X3;K12.5\r\n")));
    // A SYLK record is one line, so the cell's line break becomes a blank.
    EXPECT_TRUE(sylk.contains(QStringLiteral("C;Y4;X2;K\"Two lines\"\r\n")));
    EXPECT_TRUE(sylk.endsWith(QStringLiteral("E\r\n")));

    GridExportTable coloured = sample();
    coloured.rowColor = QColor(Qt::white);
    coloured.alternateRowColor = QColor(0xEE, 0xEE, 0xEE);
    const QString html = GridExportDocument(coloured, GridExportFormat::Html);
    EXPECT_TRUE(html.contains(QStringLiteral("<TITLE>Order Lines</TITLE>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<TR><TH>Item</TH><TH>Description</TH><TH>Qty</TH></TR>")));
    // Colours alternate from the first data row: CEM-01 gets rowColor, the next row
    // alternateRowColor.
    EXPECT_TRUE(html.contains(QStringLiteral("<TR BGCOLOR=\"#FFFFFF\"><TD>CEM-01</TD>")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("<TR BGCOLOR=\"#EEEEEE\"><TD>B&amp;Q&lt;1&gt;</TD><TD>Two<BR>lines</TD>")));
}

TEST(GridExport, FilesGetTheExtensionOfTheirFormat)
{
    const QString folder = testsupport::freshDir(QStringLiteral("export"));
    EXPECT_EQ(GridExportFileName(folder + "/lines", GridExportFormat::Html), folder + "/lines.HTM");
    EXPECT_EQ(GridExportFileName(folder + "/lines", GridExportFormat::Sylk), folder + "/lines.SLK");
    // An extension already in the name is kept, even where it is not the format's own.
    EXPECT_EQ(GridExportFileName(folder + "/lines.csv", GridExportFormat::Text), folder + "/lines.csv");
    EXPECT_EQ(GridExportFilter(GridExportFormat::Text), QStringLiteral("Text files (*.txt)|*.TXT"));

    WriteGridExport(sample(), GridExportFormat::Text, folder + "/lines.TXT");
    QFile written(folder + "/lines.TXT");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), GridExportDocument(sample(), GridExportFormat::Text));

    // The folder "missing" is not created, so the file cannot be opened and the error must name
    // the full path.
    const QString unwritable = folder + "/missing/lines.TXT";
    try {
        WriteGridExport(sample(), GridExportFormat::Text, unwritable);
        FAIL() << "writing into a missing folder must fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot create file ") + unwritable);
    }
}

TEST(GridExport, ClipboardGetsTheFormatAndPlainText)
{
    CopyGridExportToClipboard(sample(), GridExportFormat::Html);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasHtml());
    EXPECT_TRUE(data->html().contains(QStringLiteral("<TD>CEM-01</TD>")));
    EXPECT_EQ(data->text(), GridExportDocument(sample(), GridExportFormat::Text));

    // The second copy replaces the first; SYLK travels under its own MIME type as UTF-8 bytes.
    CopyGridExportToClipboard(sample(), GridExportFormat::Sylk);
    EXPECT_EQ(
        QString::fromUtf8(QApplication::clipboard()->mimeData()->data(QStringLiteral("application/x-sylk"))),
        GridExportDocument(sample(), GridExportFormat::Sylk));
}
