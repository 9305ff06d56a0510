#pragma once
// The result of a report run: finished pages of positioned items, in points
// (1/72 inch) from the page's top left corner, and the same content as lines
// of values for the data exports (CSV, spreadsheets, XML). Every output
// (PDF, printer, preview, text, RTF, HTML, spreadsheet files) is made from it.

#include <vector>

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/report/Design.h"

namespace report {

struct PageItem {
    enum class Kind { Text, Line, Box, Barcode };
    Kind kind = Kind::Text;
    QRectF rect; // points; a Line runs from the top left to the bottom right corner
    QStringList lines; // Text: the wrapped lines, top to bottom
    double lineHeight = 0; // Text: points between lines
    FontSpec font;
    HorizontalAlign align = HorizontalAlign::Left;
    double lineWidth = 0; // Line and Box
    QString fill; // Box
    std::vector<int> modules; // Barcode: widths of bar, space, bar ... in modules
    QString caption; // Barcode: the code printed below the bars, empty for none
};

struct RenderedPage {
    std::vector<PageItem> items;
};

// One value of a printed section for the data exports.
struct DataCell {
    QString name; // the object's name
    QString text; // as printed
    QVariant value; // typed value (double, QString, bool, QDate) or invalid for text objects
    double x = 0; // left edge in points, the cells' order in their line
};

struct DataLine {
    QString section; // "Report Header", "Page Header", "Group Header 1", "Details" ...
    std::vector<DataCell> cells;
};

// Where a group starts: the preview's group tree lists these.
struct GroupMark {
    int level = 0; // 0 for the outermost group
    QString caption; // the group's key as text
    int page = 0; // index of the page it starts on
};

struct RenderedReport {
    QString title;
    QSizeF pageSize; // points, as laid out (orientation applied)
    std::vector<RenderedPage> pages;
    std::vector<DataLine> dataLines; // the first page header, then every body section in order
    std::vector<GroupMark> groups; // in report order
};

}
