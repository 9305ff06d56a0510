#pragma once
// The rules behind two grid features every list window shares, kept apart from
// the windows so they can be tested without one:
//
// Show/Hide Columns: a field's tag decides how it is offered. Tag 0: not
// offered. Tag 1: offered alone. Tags 2 to 8: column groups, switched
// together; in each line's text a group is marked by 1 to 7 stars ("*" ..
// "*******") and its first field stands for the whole group. The list shows
// the columns' labels alone: ticking any line of a group ticks them all.
//
// Carry-down marks: a column whose title begins with "*" carries its value from
// one new line to the next. The host code columns are marked as families: a
// cost code makes no sense without its job, so marking a code also marks the
// codes above it, and unmarking one unmarks those below it; the job family and
// the equipment family exclude each other.

#include <optional>
#include <vector>

#include <QString>

// A field as the column chooser sees it.
struct ColumnChoice {
    QString fieldName;
    QString label; // display label
    int tag = 0;
    bool visible = false;
};

// One line of the "Show/Hide Columns" check list.
struct ShowHideLine {
    QString text; // 50 characters of label and group stars, then the field name
    bool checked = false; // the field is visible
    QString label; // what the list shows: the label without carry-down mark or stars
    int group = 0; // the tag of the column group the line switches with; 0 alone
};

inline constexpr int showHideLabelWidth = 50;

// The check list for fields (in field order): one line per field whose tag is
// above 0: its text the label without a leading "*", the group stars of its
// tag (tag 2 "*" up to tag 8 "*******"), padded with blanks and cut to 50
// characters, then the field name; its label the label without the leading
// "*"; its group the field's tag when it is a group's (2 to 8), else 0.
std::vector<ShowHideLine> ShowHideLines(const std::vector<ColumnChoice>& fields);

// The field name a check-list line ends with (after its 50 characters), trimmed.
QString ShowHideLineField(const QString& line);

// Applies the user's choice to fields: for each line in order, the field it
// names takes the line's check mark unless its group was already handled; a
// field with a tag above 1 switches every field with the same tag and marks
// the group handled. Lines naming no field are skipped.
void ApplyShowHideChoice(std::vector<ColumnChoice>& fields, const std::vector<ShowHideLine>& lines);

// A grid column and its title, for the carry-down marks.
struct ColumnTitle {
    QString fieldName;
    QString title;
};

// The titles after a click on the title of fieldName toggles its carry-down
// mark; nothing when the click is ignored (group captions and the columns whose
// name contains "Information", "origextendedvalue", "taxrate", "taxamount",
// "poline", "GrossValue", "polineno" or "unitsinsum", in any case).
// Unmarking cascades down the code families (costcode -> category; extra ->
// costcode, category; job -> extra, costcode, category; equipment ->
// equipcostcode). Marking first clears the other family (marking job, extra,
// costcode or category clears equipment and equipcostcode when
// equipmentPresent; marking equipment or equipcostcode clears job, extra,
// costcode and category), then cascades up (extra -> job; costcode -> job,
// extra; category -> job, extra, costcode; equipcostcode -> equipment).
// Field names compare without regard to case; columns not in the list are
// left alone.
std::optional<std::vector<ColumnTitle>> ToggledCarryDownTitles(
    const std::vector<ColumnTitle>& columns, const QString& fieldName, bool equipmentPresent);

// True when title carries the carry-down mark.
bool IsCarryDownTitle(const QString& title);
