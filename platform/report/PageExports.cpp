// The outputs that keep the look of the pages: plain text, rich text and HTML.
#include "platform/report/PageExports.h"

#include <algorithm>
#include <cmath>

#include "platform/report/TextMeasure.h"

namespace report {

namespace {

    // Plain text puts a character every 6 points (12 to the inch) and a line of
    // text every 12 points at most.
    constexpr double kCharacterWidth = 6;
    constexpr double kTextLineHeight = 12;

    QString htmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

    QString rtfEscaped(const QString& text)
    {
        QString out;
        for (const QChar c : text) {
            if (c == u'\\' || c == u'{' || c == u'}')
                out += u'\\' + QString(c);
            else if (c.unicode() < 128)
                out += c;
            else
                out += QStringLiteral("\\u%1?").arg(static_cast<qint16>(c.unicode()));
        }
        return out;
    }

    // RTF measures in twentieths of a point, so 72 points become 1440.
    int twips(double points) { return static_cast<int>(std::lround(points * 20)); }

}

// Both the plain text and the rich text output start from these rows. Lines, boxes and barcodes
// without a caption add nothing, so a page made only of those gives an empty result.
std::vector<TextRow> textRows(const RenderedPage& page)
{
    std::vector<TextRow> rows;
    const auto add = [&](double y, double height, const TextPiece& piece) {
        for (TextRow& row : rows) {
            // A piece joins the first row whose top is less than 1 point away. The row keeps the
            // top of its first piece, so rows cannot drift: with a row at 100.0, a piece at 100.6
            // joins it, while one at 101.2 starts a new row.
            if (std::fabs(row.y - y) < 1.0) {
                row.pieces.push_back(piece);
                row.height = std::max(row.height, height);
                return;
            }
        }
        rows.push_back(TextRow { y, height, { piece } });
    };
    for (const PageItem& item : page.items) {
        if (item.kind == PageItem::Kind::Text) {
            for (int i = 0; i < item.lines.size(); ++i) {
                // Blank lines make no row, but i still counts them, so the lines after them keep
                // their true height on the page.
                if (!item.lines[i].trimmed().isEmpty())
                    add(item.rect.y() + i * item.lineHeight, item.lineHeight,
                        TextPiece { item.rect.x(), item.rect.right(), item.align, item.lines[i], item.font });
            }
        } else if (item.kind == PageItem::Kind::Barcode && !item.caption.isEmpty()) {
            // The caption takes the last text line of the barcode's rectangle, where htmlPages
            // puts it too. It is centred whatever the item's own alignment.
            add(item.rect.bottom() - lineHeight(item.font), lineHeight(item.font),
                TextPiece {
                    item.rect.x(), item.rect.right(), HorizontalAlign::Center, item.caption, item.font });
        }
    }
    // Items arrive in drawing order, not in reading order. The callers work out the gap to the
    // previous row and fill a line from the left, so both sorts are needed.
    std::sort(rows.begin(), rows.end(), [](const TextRow& a, const TextRow& b) { return a.y < b.y; });
    for (TextRow& row : rows)
        std::sort(row.pieces.begin(), row.pieces.end(),
            [](const TextPiece& a, const TextPiece& b) { return a.x < b.x; });
    return rows;
}

// Maps each row to one line of text and each x position to a character column. Font sizes play no
// part, so large text takes as many columns as small text of the same length.
QByteArray plainTextPages(const RenderedReport& report)
{
    QStringList pages;
    for (const RenderedPage& page : report.pages) {
        QStringList lines;
        // A negative value means that no row has been written on this page yet, so the space above
        // the first row gives no blank lines.
        double previousY = -1;
        for (const TextRow& row : textRows(page)) {
            if (previousY >= 0) {
                // Rows 36 points apart give 36 / 12 - 1 = 2 blank lines. Rows 10 points apart give
                // -1, raised to 0, and a gap of 120 points gives 9, cut to 3.
                const int blanks
                    = std::clamp(static_cast<int>((row.y - previousY) / kTextLineHeight) - 1, 0, 3);
                for (int i = 0; i < blanks; ++i)
                    lines << QString();
            }
            previousY = row.y;
            QString line;
            for (const TextPiece& piece : row.pieces) {
                const QString text = piece.text.trimmed();
                // Left-aligned text starts at the column of its left edge. Right-aligned text ends
                // at that of its right edge: an edge at 540 points is column 90, so 8 characters
                // start at column 82. Centred text is set back by half its length from the middle.
                int column = static_cast<int>(std::lround(piece.x / kCharacterWidth));
                if (piece.align == HorizontalAlign::Right)
                    column = static_cast<int>(std::lround(piece.right / kCharacterWidth))
                        - static_cast<int>(text.size());
                else if (piece.align == HorizontalAlign::Center)
                    column = static_cast<int>(std::lround((piece.x + piece.right) / 2 / kCharacterWidth))
                        - static_cast<int>(text.size()) / 2;
                // Never over what is already on the line.
                const int used = line.isEmpty() ? 0 : static_cast<int>(line.size()) + 1;
                // At least one space stays between neighbouring pieces, so a crowded row grows to
                // the right instead of losing text. On an empty line the lower bound is 0, which
                // also catches a negative column from text longer than the space before its right
                // edge.
                column = std::max(column, used);
                line = line.leftJustified(column, u' ') + text;
            }
            lines << line;
        }
        pages << lines.join(QStringLiteral("\r\n"));
    }
    // A form feed stands between pages but not after the last one, and every page ends with a line
    // break.
    return (pages.join(QStringLiteral("\r\n\f")) + QStringLiteral("\r\n")).toUtf8();
}

// Writes rows as paragraphs in the flow of the text, not as frames at fixed positions. The
// vertical position of a row therefore depends on the spacing and height of all rows before it on
// the page.
QByteArray richTextPages(const RenderedReport& report)
{
    QString rtf
        = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\r\n");
    rtf += QStringLiteral("{\\info{\\title %1}}\r\n").arg(rtfEscaped(report.title));
    // The margins are zero because tab stops and spacing are worked out from the edge of the
    // paper; with a margin all text would shift by its size.
    rtf += QStringLiteral("\\paperw%1\\paperh%2\\margl0\\margr0\\margt0\\margb0\r\n")
               .arg(twips(report.pageSize.width()))
               .arg(twips(report.pageSize.height()));
    for (std::size_t p = 0; p < report.pages.size(); ++p) {
        if (p > 0)
            rtf += QStringLiteral("\\page\r\n");
        // Starts again at the top edge for each page, so the space above the first row is its full
        // distance from the edge of the paper.
        double bottom = 0;
        for (const TextRow& row : textRows(report.pages[p])) {
            // Each row is a paragraph with a tab stop per piece, spaced from the previous row as on the page.
            QString tabs;
            QString text;
            for (const TextPiece& piece : row.pieces) {
                switch (piece.align) {
                case HorizontalAlign::Left:
                    tabs += QStringLiteral("\\tx%1").arg(twips(piece.x));
                    break;
                case HorizontalAlign::Right:
                    tabs += QStringLiteral("\\tqr\\tx%1").arg(twips(piece.right));
                    break;
                case HorizontalAlign::Center:
                    tabs += QStringLiteral("\\tqc\\tx%1").arg(twips((piece.x + piece.right) / 2));
                    break;
                }
                // The tab moves to the stop added for this piece, and the braces keep bold and
                // italic from running into the next piece. \fs counts half points, so a size of
                // 8.5 becomes 17. The space after it ends the control word and is not printed. The
                // text is filled in last, so that a %1 within it is not taken for a place marker.
                text += QStringLiteral("\\tab{%1%2\\fs%3 %4}")
                            .arg(piece.font.bold ? QStringLiteral("\\b") : QString(),
                                piece.font.italic ? QStringLiteral("\\i") : QString())
                            .arg(static_cast<int>(std::lround(piece.font.size * 2)))
                            .arg(rtfEscaped(piece.text));
            }
            // \pard clears the tab stops of the previous row, which would otherwise add to this
            // one's. A negative \sl sets an exact line height, so the reader's font cannot stretch
            // the row. With a row at 100 that is 12 high and the next at 118, the gap is 6 points,
            // or \sb120. Overlapping rows get a gap of 0. Tabs and text go in with one call, so
            // percent signs in the text stay as they are.
            rtf += QStringLiteral("\\pard\\plain\\sb%1\\sl-%2\\slmult0%3%4\\par\r\n")
                       .arg(twips(std::max(0.0, row.y - bottom)))
                       .arg(twips(row.height))
                       .arg(tabs, text);
            bottom = row.y + row.height;
        }
    }
    rtf += QStringLiteral("}\r\n");
    // Nothing is lost here, because rtfEscaped has turned all report text into ASCII.
    return rtf.toLatin1();
}

// Places every item by its coordinates in points within a block of the page's size. The page block
// is positioned relative, so the absolute positions of its children count from its own corner and
// not from that of the document.
QByteArray htmlPages(const RenderedReport& report)
{
    QString html = QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n"
        "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n");
    html += QStringLiteral("<title>%1</title>\n").arg(htmlEscaped(report.title));
    html += QStringLiteral("<style type=\"text/css\">\n"
                           "div.page { position: relative; margin: 0 auto 12pt auto; border: 1px solid #999; "
                           "overflow: hidden; }\n"
                           "div.page div { position: absolute; white-space: pre; }\n"
                           "</style>\n</head>\n<body>\n");
    for (const RenderedPage& page : report.pages) {
        html += QStringLiteral("<div class=\"page\" style=\"width: %1pt; height: %2pt;\">\n")
                    .arg(report.pageSize.width())
                    .arg(report.pageSize.height());
        for (const PageItem& item : page.items) {
            const QRectF& r = item.rect;
            switch (item.kind) {
            case PageItem::Kind::Text:
                // Each line gets a block of its own at its exact height, so the browser neither
                // wraps the text again nor applies its own line spacing.
                for (int i = 0; i < item.lines.size(); ++i) {
                    const char* align = item.align == HorizontalAlign::Right ? "right"
                        : item.align == HorizontalAlign::Center              ? "center"
                                                                             : "left";
                    // Each call of arg fills the lowest marker left, so the order of the calls
                    // must follow the numbers. The report's text goes in with the last call, whose
                    // three values are replaced in one pass; percent signs in it are not seen as
                    // markers.
                    html += QStringLiteral("<div style=\"left: %1pt; top: %2pt; width: %3pt; text-align: %4; "
                                           "font: %5 %6 %7pt '%8';%9\">%10</div>\n")
                                .arg(r.x())
                                .arg(r.y() + i * item.lineHeight)
                                .arg(r.width())
                                .arg(QLatin1String(align))
                                .arg(item.font.italic ? QStringLiteral("italic") : QStringLiteral("normal"),
                                    item.font.bold ? QStringLiteral("bold") : QStringLiteral("normal"))
                                .arg(item.font.size)
                                .arg(htmlEscaped(item.font.family),
                                    item.font.underline ? QStringLiteral(" text-decoration: underline;")
                                                        : QString(),
                                    htmlEscaped(item.lines[i]));
                }
                break;
            case PageItem::Kind::Line:
                // The stroke is at least 0.5 point, because a border of width 0 would not show.
                html += QStringLiteral("<div style=\"left: %1pt; top: %2pt; width: %3pt; height: %4pt; "
                                       "border-top: %5pt solid black;\"></div>\n")
                            .arg(r.x())
                            .arg(r.y())
                            .arg(std::max(r.width(), 0.0))
                            .arg(std::max(r.height(), 0.0))
                            .arg(std::max(item.lineWidth, 0.5));
                break;
            case PageItem::Kind::Box:
                // A line width of 0 leaves only the fill, and an empty fill leaves the background
                // out, so that what lies below shows through.
                html += QStringLiteral("<div style=\"left: %1pt; top: %2pt; width: %3pt; height: %4pt; "
                                       "border: %5pt solid black;%6\"></div>\n")
                            .arg(r.x())
                            .arg(r.y())
                            .arg(r.width())
                            .arg(r.height())
                            .arg(item.lineWidth)
                            .arg(item.fill.isEmpty()
                                    ? QString()
                                    : QStringLiteral(" background: %1;").arg(htmlEscaped(item.fill)));
                break;
            case PageItem::Kind::Barcode: {
                // Starts at 20 for the quiet zones of 10 modules on each side, which also keeps
                // the division below from ever being by zero.
                int total = 20;
                for (const int width : item.modules)
                    total += width;
                const double module = r.width() / total;
                double x = r.x() + 10 * module;
                // The bars give up one text line at the bottom when there is a caption and take
                // the full height when there is none.
                const double barHeight
                    = item.caption.isEmpty() ? r.height() : r.height() - lineHeight(item.font);
                // Widths alternate between bar and space, beginning with a bar, so even indexes
                // are black. With widths 2, 1, 1 in 48 points the total is 24 and a module is 2
                // points: bars start 20 and 26 points from the left edge. x must move on for
                // spaces as well.
                for (std::size_t i = 0; i < item.modules.size(); ++i) {
                    if (i % 2 == 0)
                        html += QStringLiteral(
                            "<div style=\"left: %1pt; top: %2pt; width: %3pt; height: %4pt; "
                            "background: black;\"></div>\n")
                                    .arg(x)
                                    .arg(r.y())
                                    .arg(item.modules[i] * module)
                                    .arg(barHeight);
                    x += item.modules[i] * module;
                }
                if (!item.caption.isEmpty())
                    html += QStringLiteral(
                        "<div style=\"left: %1pt; top: %2pt; width: %3pt; text-align: center; "
                        "font: %4pt '%5';\">%6</div>\n")
                                .arg(r.x())
                                .arg(r.y() + barHeight)
                                .arg(r.width())
                                .arg(item.font.size)
                                .arg(htmlEscaped(item.font.family), htmlEscaped(item.caption));
                break;
            }
            }
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

}
