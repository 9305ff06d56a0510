/*
 * Checks the show/hide column list and the carry-down marks on plain value lists, with no grid or
 * data set behind them. For the list, columns become padded text lines with a tick and a group,
 * some ticks are changed, and the choice is applied back to the columns. For the marks, a click on
 * a field toggles the star in front of titles, and the outcome is compared as the list of starred
 * fields.
 */
#include "data/GridColumnChoice.h"

#include <gtest/gtest.h>

namespace {

// The tag decides how a column is listed: 0 keeps it out, 1 puts it in group 0, and 2 and 3 form
// groups of their own, shown by one or two stars after the label.
std::vector<ColumnChoice> lineFields()
{
    return {
        { "itemcode", "Item Code", 1, true },
        { "job", "*Job", 2, true },
        { "extra", "Extra", 2, true },
        { "costcode", "Cost Code", 2, true },
        { "equipment", "Plant", 3, false },
        { "equipcostcode", "Cost class", 3, false },
        { "poline", "Line No", 0, true },
        { "description", "Description", 1, false },
    };
}

// Padding to 50 characters makes the field name start at index 50: "Job*" gets 46 blanks. A label
// over 50 would not be cut here.
QString line(const QString& labelAndStars, const QString& field)
{
    return labelAndStars.leftJustified(50, QLatin1Char(' ')) + field;
}

// Field names whose titles carry the mark, in column order.
QStringList marked(const std::vector<ColumnTitle>& columns)
{
    QStringList names;
    for (const ColumnTitle& c : columns)
        if (IsCarryDownTitle(c.title))
            names << c.fieldName;
    return names;
}

// A title is the field name in capitals, starred when the list holds it, so "job" gives "*JOB" or
// "JOB". A name that is none of these nine columns has no effect.
std::vector<ColumnTitle> titlesMarking(const QStringList& starred)
{
    std::vector<ColumnTitle> columns;
    for (const char* name : { "job", "extra", "costcode", "category", "equipment", "equipcostcode",
             "quantity", "taxamount", "polineno" }) {
        const QString field = QString::fromLatin1(name);
        columns.push_back({ field, (starred.contains(field) ? "*" : "") + field.toUpper() });
    }
    return columns;
}

}

TEST(ShowHideColumns, EachColumnShowsItsLabelAndItsGroup)
{
    const std::vector<ShowHideLine> lines = ShowHideLines(lineFields());
    ASSERT_EQ(lines.size(), 7u); // poline (tag 0) is not offered
    struct Expected {
        QString text, label;
        bool checked;
        int group;
    };
    const std::vector<Expected> expected = {
        { line("Item Code", "itemcode"), "Item Code", true, 0 },
        { line("Job*", "job"), "Job", true, 2 }, // the carry mark is not part of the label
        { line("Extra*", "extra"), "Extra", true, 2 },
        { line("Cost Code*", "costcode"), "Cost Code", true, 2 },
        { line("Plant**", "equipment"), "Plant", false, 3 },
        { line("Cost class**", "equipcostcode"), "Cost class", false, 3 },
        { line("Description", "description"), "Description", false, 0 },
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].text, expected[i].text);
        EXPECT_EQ(lines[i].label, expected[i].label);
        EXPECT_EQ(lines[i].checked, expected[i].checked);
        EXPECT_EQ(lines[i].group, expected[i].group);
    }
    EXPECT_EQ(ShowHideLineField(lines[5].text), QStringLiteral("equipcostcode"));

    // Long labels are cut so that the field name stays in place.
    const auto longLine = ShowHideLines({ { "m1", QString(60, QLatin1Char('L')), 8, true } });
    // Only the text is cut at 50; the label keeps all 60 letters.
    EXPECT_EQ(longLine[0].text, QString(50, QLatin1Char('L')) + "m1");
    EXPECT_EQ(longLine[0].label, QString(60, QLatin1Char('L')));
}

TEST(ShowHideColumns, AGroupLineSwitchesTheWholeGroup)
{
    std::vector<ColumnChoice> fields = lineFields();
    std::vector<ShowHideLine> lines = ShowHideLines(fields);
    lines[1].checked = false; // untick "Job*": the job group goes
    lines[2].checked = true; // a later line of the group does not override its first
    lines[4].checked = true; // tick "Plant**": the equipment group comes
    lines[6].checked = true; // description alone
    ApplyShowHideChoice(fields, lines);

    QStringList visible;
    for (const ColumnChoice& f : fields)
        if (f.visible)
            visible << f.fieldName;
    // equipcostcode shows although its own line stayed unticked, because the group's first line,
    // "Plant**", decides. poline had no line and keeps its visibility.
    EXPECT_EQ(visible, (QStringList { "itemcode", "equipment", "equipcostcode", "poline", "description" }));
}

// Marking a code also marks those before it in its family, and clearing one also clears those
// after it: with all four job codes marked, a click on costcode leaves job and extra. Marking a
// code of one family clears the other, save that equipment marks stay when equipmentPresent is
// false. quantity belongs to neither family and toggles alone.
TEST(CarryDown, MarksCascadeThroughTheCodeFamilies)
{
    struct Case {
        QStringList before;
        const char* clicked;
        bool equipmentPresent;
        QStringList after;
    };
    const std::vector<Case> cases = {
        { {}, "category", true, { "job", "extra", "costcode", "category" } },
        { {}, "costcode", true, { "job", "extra", "costcode" } },
        { {}, "extra", true, { "job", "extra" } },
        { { "job", "extra", "costcode", "category" }, "job", true, {} },
        { { "job", "extra", "costcode", "category" }, "costcode", true, { "job", "extra" } },
        { { "job", "extra", "costcode", "category" }, "extra", true, { "job" } },
        { { "job", "extra", "costcode", "category" }, "category", true, { "job", "extra", "costcode" } },
        { { "job", "extra", "costcode" }, "equipment", true, { "equipment" } },
        { { "job" }, "equipcostcode", false, { "equipment", "equipcostcode" } },
        { { "equipment", "equipcostcode" }, "equipment", true, {} },
        { { "equipment", "equipcostcode" }, "equipcostcode", true, { "equipment" } },
        { { "equipment", "equipcostcode" }, "job", true, { "job" } },
        // Without an equipment ledger the equipment marks are left alone.
        { { "equipment" }, "job", false, { "job", "equipment" } },
        { { "job" }, "quantity", true, { "job", "quantity" } },
        { { "job", "quantity" }, "quantity", true, { "job" } },
        { {}, "JOB", true, { "job" } },
    };
    for (const Case& c : cases) {
        const auto result = ToggledCarryDownTitles(
            titlesMarking(c.before), QString::fromLatin1(c.clicked), c.equipmentPresent);
        // Must stop the test on failure, since the next line dereferences the result.
        ASSERT_TRUE(result.has_value()) << c.clicked;
        EXPECT_EQ(marked(*result), c.after) << c.clicked << " after " << c.before.join(',').toStdString();
    }
}

TEST(CarryDown, TotalsLineNumbersAndGroupCaptionsCannotBeMarked)
{
    // The first two are columns of the list and are still refused; the other three match no column
    // in it.
    for (const char* name : { "taxamount", "polineno", "Job Information", "unitsinsum", "missing" })
        EXPECT_FALSE(ToggledCarryDownTitles(titlesMarking({}), QString::fromLatin1(name), true).has_value())
            << name;
    // A marked title keeps its text after the star.
    const auto result = ToggledCarryDownTitles({ { "job", "Job" } }, "job", true);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->front().title, QStringLiteral("*Job"));
    EXPECT_EQ(ToggledCarryDownTitles(*result, "job", true)->front().title, QStringLiteral("Job"));
}
