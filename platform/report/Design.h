#pragma once
// A report design: what a ".crs" file in the report folder holds, read into
// memory. The file format is this engine's own (JSON, described in
// docs/report-designs.md); a design holds
//   - the summary (title, keywords) that the report menus list it by,
//   - the page (size, orientation, margins),
//   - typed parameters whose values the caller sets by name,
//   - the data source: tables by the names the program's files have, each
//     linked to a parent table by fields, with an optional key range,
//   - the record selection formula, groups and sort order,
//   - named formulas (the ones the report-engine module rewrites before a run
//     among them) and the sections with their objects.
// Formula texts are kept beside their parsed trees, so that a caller can
// rewrite a formula and compile the design again.

#include <optional>
#include <vector>

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "platform/report/FormulaNode.h"

namespace report {

enum class ParameterType { String, Number, Currency, Integer, Boolean, Date };

struct DesignParameter {
    QString name;
    ParameterType type = ParameterType::String;
    QString prompt;
};

// A formula and its parsed form (empty text: no formula).
struct Formula {
    QString text;
    FormulaTree tree;

    bool isEmpty() const { return text.trimmed().isEmpty(); }
};

struct LinkField {
    QString field; // of the linked table
    QString parentField; // of its parent
};

struct KeyRange {
    QString field;
    Formula from; // both evaluated once per run, from parameters and literals
    Formula to;
};

struct DesignTable {
    QString alias; // the name formulas use: {alias.field}
    QString name; // the table as the data know it; its first letters choose its folder
    QString parent; // alias of the parent table; empty for the first table
    std::vector<LinkField> link;
    bool many = true; // every matching record (true) or the first only (a lookup)
    QStringList orderBy; // fields the linked records come in; empty: key order
    std::optional<KeyRange> range;
    QString folder; // where the table is read; set by the caller before a run
};

enum class ObjectKind { Text, Field, Line, Box, Barcode };
enum class HorizontalAlign { Left, Center, Right };

struct FontSpec {
    QString family = QStringLiteral("DejaVu Sans");
    double size = 9; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct ValueFormat {
    std::optional<int> decimals; // numbers; default 2
    bool thousands = true;
    bool blankWhenZero = false;
    QString dateFormat; // Qt date format; default the short date format
    Formula richText; // when true, the value is rich text and prints as its plain text
};

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name; // column name in data exports; default the field's name
    QRectF rect; // millimetres from the section's top left
    QString text; // Text objects
    Formula value; // Field and Barcode objects
    FontSpec font;
    HorizontalAlign align = HorizontalAlign::Left;
    bool canGrow = false; // text wraps and the section grows to hold it
    ValueFormat format;
    double lineWidth = 0.5; // points, Line and Box
    QString fill; // Box fill colour ("#rrggbb"), empty: none
    bool showText = true; // Barcode: the code in plain text below the bars
    Formula suppressIf;
};

struct Section {
    double height = 0; // millimetres
    std::vector<ReportObject> objects;
    Formula suppressIf;
    bool newPageBefore = false;
    bool newPageAfter = false;
    bool atPageBottom = false; // printed at the foot of the page body
};

struct SortField {
    Formula by;
    bool descending = false;
};

struct Group {
    SortField key;
    Section header;
    Section footer;
    bool newPage = false; // each group after the first starts a page
    bool resetPageNumber = false; // page numbers and count restart with each group
    bool repeatHeader = false; // the header is printed again on each page the group continues on
};

struct NamedFormula {
    QString name;
    Formula formula;
};

struct PageSpec {
    QPageSize::PageSizeId size = QPageSize::Letter;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins { 12.7, 12.7, 12.7, 12.7 }; // millimetres
};

class Design final {
public:
    QString fileName; // the file it was read from
    QString title;
    QString keywords;
    PageSpec page;
    std::vector<DesignParameter> parameters;
    std::vector<DesignTable> tables;
    Formula selection;
    std::vector<NamedFormula> formulas;
    std::vector<Group> groups;
    std::vector<SortField> sorts;
    Section reportHeader;
    Section pageHeader;
    Section details;
    Section reportFooter;
    Section pageFooter;

    // Parses every formula text into its tree. Throws EReportError
    // FormulaError naming the formula or object whose text does not parse.
    void compile();

    // Case-insensitive lookups; nullptr when none.
    const DesignParameter* findParameter(const QString& name) const;
    const NamedFormula* findFormula(const QString& name) const;
    NamedFormula* findFormula(const QString& name);
    const DesignTable* findTable(const QString& alias) const;

    // Every formula of the design with a description for messages, in a fixed
    // order (selection, named formulas, groups, sorts, ranges, sections).
    std::vector<std::pair<QString, Formula*>> allFormulas();
    std::vector<std::pair<QString, const Formula*>> allFormulas() const;
};

// Reads a design file. Throws EReportError DesignNotFound when the file is
// missing or unreadable, DesignDamaged when it is not a design of this engine
// or a value has the wrong form, SortDirection for an order other than
// "ascending" / "descending", FormulaError when a formula does not parse.
Design loadDesign(const QString& path);
// The same from the file's bytes; sourceName goes into messages.
Design parseDesign(const QByteArray& content, const QString& sourceName);

QString parameterTypeName(ParameterType type);

}
