#pragma once
// What a cell looks like, as far as this layer keeps it: the number format
// that turns its value into displayed text, the horizontal alignment, text
// wrapping and the font. Borders, fills and colours of a workbook that is read
// and saved again are not kept.

#include <QString>

namespace sheet {

enum class HorizontalAlignment { General, Left, Center, Right, Fill, Justify, CenterAcrossSelection, Distributed };

struct Font {
    QString name = QStringLiteral("Arial");
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const Font&) const = default;
};

struct CellFormat {
    // A spreadsheet number format code: "General", "0.00", "#,##0", "@",
    // "0%", "m/d/yyyy", "$#,##0.00_);($#,##0.00)", ...
    QString numberFormat = QStringLiteral("General");
    HorizontalAlignment horizontal = HorizontalAlignment::General;
    bool wrapText = false;
    Font font;

    bool operator==(const CellFormat&) const = default;
};

}
