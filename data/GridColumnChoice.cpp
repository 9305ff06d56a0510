/*
 * Turns a field list into check-list lines and the user's ticks back into field visibility, and
 * works out which grid titles gain or lose a leading star when one is clicked. The two halves
 * share the star character but no state. In the check list the line text links both directions:
 * the field name is written behind a label part of fixed width and later cut out at that same
 * width. For the titles, small name tables decide which other columns follow the clicked one, and
 * the changes are made on a copy of the caller's list.
 */
#include "data/GridColumnChoice.h"

#include <algorithm>
#include <set>

#include <QStringList>

namespace {

constexpr int firstGroupTag = 2;
constexpr int lastGroupTag = 8;
const QChar star = QLatin1Char('*');

// The star count is the tag minus 1: tag 2 gives "*", tag 4 gives "***", tag 8 seven stars. Tags
// outside 2 to 8 give none.
QString groupStars(int tag)
{
    if (tag < firstGroupTag || tag > lastGroupTag)
        return QString();
    return QString(tag - firstGroupTag + 1, star);
}

QString lower(const QString& name) { return name.toLower(); }

using Names = QStringList;

const Names jobFamily = { "job", "extra", "costcode", "category" };
const Names equipmentFamily = { "equipment", "equipcostcode" };

// What unmarking a column also unmarks, and what marking it also marks.
Names cascadeDown(const QString& field)
{
    if (field == QLatin1String("costcode"))
        return { "category" };
    if (field == QLatin1String("extra"))
        return { "costcode", "category" };
    if (field == QLatin1String("job"))
        return { "extra", "costcode", "category" };
    if (field == QLatin1String("equipment"))
        return { "equipcostcode" };
    return {};
}

Names cascadeUp(const QString& field)
{
    if (field == QLatin1String("extra"))
        return { "job" };
    if (field == QLatin1String("costcode"))
        return { "job", "extra" };
    if (field == QLatin1String("category"))
        return { "job", "extra", "costcode" };
    if (field == QLatin1String("equipcostcode"))
        return { "equipment" };
    return {};
}

// The flag matters in one direction: an equipment field clears the job family whatever its value.
// A field of neither family clears nothing.
Names otherFamily(const QString& field, bool equipmentPresent)
{
    if (jobFamily.contains(field))
        return equipmentPresent ? equipmentFamily : Names();
    if (equipmentFamily.contains(field))
        return jobFamily;
    return {};
}

// The test looks for a part of the name, so "taxamount" also rules out "confirmedtaxamount".
bool ignoredColumn(const QString& fieldName)
{
    static const Names ignored = { "Information", "origextendedvalue", "taxrate", "taxamount", "poline",
        "GrossValue", "polineno", "unitsinsum" };
    return std::any_of(ignored.begin(), ignored.end(),
        [&](const QString& part) { return fieldName.contains(part, Qt::CaseInsensitive); });
}

// Expects field in lower case, since the comparison lowers the column's name alone.
void setMark(std::vector<ColumnTitle>& columns, const QString& field, bool marked)
{
    for (ColumnTitle& column : columns) {
        // Skipping a column already in the wanted state keeps a second star off a marked title and
        // keeps mid(1) from cutting the first letter of an unmarked one.
        if (lower(column.fieldName) != field || IsCarryDownTitle(column.title) == marked)
            continue;
        column.title = marked ? star + column.title : column.title.mid(1);
    }
}

}

std::vector<ShowHideLine> ShowHideLines(const std::vector<ColumnChoice>& fields)
{
    std::vector<ShowHideLine> lines;
    for (const ColumnChoice& field : fields) {
        if (field.tag <= 0)
            continue;
        QString label = field.label;
        if (label.startsWith(star))
            label.remove(0, 1);
        // Padding and cutting to one width puts the field name at character 50, where
        // ShowHideLineField looks for it. A label that fills the width by itself loses its stars.
        const QString text = QString(label + groupStars(field.tag))
                                 .leftJustified(showHideLabelWidth, QLatin1Char(' '), true)
            + field.fieldName;
        lines.push_back({ text, field.visible, label.trimmed(), field.tag >= firstGroupTag ? field.tag : 0 });
    }
    return lines;
}

QString ShowHideLineField(const QString& line) { return line.mid(showHideLabelWidth).trimmed(); }

void ApplyShowHideChoice(std::vector<ColumnChoice>& fields, const std::vector<ShowHideLine>& lines)
{
    std::set<int> handledGroups;
    for (const ShowHideLine& line : lines) {
        const QString name = ShowHideLineField(line.text);
        const auto field = std::find_if(fields.begin(), fields.end(),
            [&](const ColumnChoice& f) { return f.fieldName.compare(name, Qt::CaseInsensitive) == 0; });
        // The set holds tags above 1 alone, so a field with tag 1 is set by its own line. In a
        // group the first line decides: with tag 2 ticked on one line and unticked on a later one,
        // the whole group ends up visible.
        if (field == fields.end() || handledGroups.count(field->tag))
            continue;
        field->visible = line.checked;
        if (field->tag > 1) {
            handledGroups.insert(field->tag);
            for (ColumnChoice& member : fields)
                if (member.tag == field->tag)
                    member.visible = line.checked;
        }
    }
}

bool IsCarryDownTitle(const QString& title) { return title.startsWith(star); }

std::optional<std::vector<ColumnTitle>> ToggledCarryDownTitles(
    const std::vector<ColumnTitle>& columns, const QString& fieldName, bool equipmentPresent)
{
    const auto clicked = std::find_if(columns.begin(), columns.end(),
        [&](const ColumnTitle& c) { return c.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0; });
    if (clicked == columns.end() || ignoredColumn(fieldName))
        return std::nullopt;
    const QString field = lower(fieldName);
    std::vector<ColumnTitle> result = columns;
    if (IsCarryDownTitle(clicked->title)) {
        setMark(result, field, false);
        for (const QString& below : cascadeDown(field))
            setMark(result, below, false);
        return result;
    }
    // With equipment present, marking costcode clears equipment and equipcostcode, then marks
    // costcode, job and extra; category stays as it was.
    for (const QString& other : otherFamily(field, equipmentPresent))
        setMark(result, other, false);
    setMark(result, field, true);
    for (const QString& above : cascadeUp(field))
        setMark(result, above, true);
    return result;
}
