#pragma once
// A grid's column list: one line per column, "field\twidth\ttitle", optionally
// followed by "\t" + a read-only flag ("T" or "F") and "\t" + the caption of
// the column group the column belongs to ("Job Information"). Widths count
// characters; a "~" in a title breaks it into lines; a title that begins with
// "*" marks a carry-down column.

#include <vector>

#include <QString>
#include <QStringList>

struct GridColumn {
    QString fieldName;
    int width = 10;
    QString title;
    bool readOnly = false;
    QString group;

    // Reads one line; missing parts keep their defaults (the title: the field
    // name). A width that is not a number counts as 10.
    static GridColumn Parse(const QString& line);
    // The line form: field, width and title; the flag and group when a group
    // is set or the column is read-only.
    QString ToString() const;
    bool operator==(const GridColumn&) const = default;
};

std::vector<GridColumn> ParseGridColumns(const QStringList& lines);
QStringList GridColumnLines(const std::vector<GridColumn>& columns);

// The registry form of a layout: the columns of one line each joined with
// ";;" (the delimiter the saved layouts use), one value per column.
QString GridColumnToLayoutValue(const GridColumn& column);
GridColumn GridColumnFromLayoutValue(const QString& value);
