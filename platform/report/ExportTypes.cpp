/*
 * Holds the fixed table of export choices and hands out one row by its index. The table is built
 * on the first call and shared by later ones, so callers read the same rows and own none of them.
 */
#include "platform/report/ReportExport.h"

#include <array>

namespace report {

const ExportType& exportType(int index)
{
    // The first member of a row repeats its place in the table, so a new row has to go where its
    // number says. The last row carries no ExportFormat, so a caller has to test for one before
    // using it.
    static const std::array<ExportType, 11> types = { {
        { 0, QStringLiteral("CSV Text"), QStringLiteral("CSV"),
            QStringLiteral("Comma separated values(*.csv)|*.CSV"), QStringLiteral("Crystal.CSV"),
            ExportFormat::Csv },
        { 1, QStringLiteral("Tab Separated"), QStringLiteral("TXT"),
            QStringLiteral("Text files (*.txt)|*.TXT"), QStringLiteral("Crystal.TXT"),
            ExportFormat::TabSeparated },
        { 2, QStringLiteral("Plain Text"), QStringLiteral("TXT"), QStringLiteral("Text files (*.txt)|*.TXT"),
            QStringLiteral("Crystal.TXT"), ExportFormat::PlainText },
        { 3, QStringLiteral("Rich Text"), QStringLiteral("RTF"),
            QStringLiteral("Rich text files (*.rtf)|*.RTF"), QStringLiteral("Crystal.RTF"),
            ExportFormat::RichText },
        { 4, QStringLiteral("Excel 5"), QStringLiteral("XLS"), QStringLiteral("Excel (*.xls)|*.XLS"),
            QStringLiteral("Crystal.XLS"), ExportFormat::Excel },
        { 5, QStringLiteral("Word Doc"), QStringLiteral("DOC"), QStringLiteral("Word Document (*.doc)|*.DOC"),
            QStringLiteral("Crystal.DOC"), ExportFormat::WordDocument },
        { 6, QStringLiteral("Lotus (WK3)"), QStringLiteral("WK3"), QStringLiteral("Works (*.wks)|*.WK3"),
            QStringLiteral("Crystal.WK3"), ExportFormat::Lotus },
        { 7, QStringLiteral("HTML"), QStringLiteral("HTM"), QStringLiteral("HTML (*.html)|*.HTM"),
            QStringLiteral("Crystal.HTM"), ExportFormat::Html },
        { 8, QStringLiteral("PDF"), QStringLiteral("PDF"), QStringLiteral("PDF (*.PDF)|*.PDF"),
            QStringLiteral("Crystal.PDF"), ExportFormat::Pdf },
        { 9, QString(), QStringLiteral("XML"), QStringLiteral("XML (*.XML)|*.XML"),
            QStringLiteral("Crystal.XML"), ExportFormat::Xml },
        { 10, QString(), QStringLiteral("PRN"), QStringLiteral("Print out file (*.prn)|*.PRN"),
            QStringLiteral("Crystal.PRN"), std::nullopt },
    } };
    // An index outside the table takes the nearest end: -3 gives row 0 and 42 gives row 10. The
    // upper limit is written out, so it has to grow with the array or an added row cannot be
    // reached.
    return types[static_cast<std::size_t>(std::clamp(index, 0, 10))];
}

}
