/*
 * Compiles filter texts with db::compileFilter, without a data set, and checks both sides of its
 * limits on nesting and on the number of comparisons. Texts past a limit must raise EDatabaseError
 * naming the limit, in some cases with the position where it is passed. Texts just inside the
 * limits are compiled and their SQL is run on an in-memory SQLite table of one row, so the check
 * covers SQLite's acceptance as well as the compiler's. Both tests go through one small helper and
 * one field lookup.
 */
#include "platform/db/Filter.h"

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/db/Sqlite.h"
#include "tests/platform/db/DbTestTables.h"

namespace {

// Knows two fields, matched without regard to case; for another name it returns an empty optional,
// so the filters here may name only these two.
std::optional<FieldDef> fieldOf(const QString& name)
{
    if (name.compare(QLatin1String("qty"), Qt::CaseInsensitive) == 0)
        return dbtest::field(QStringLiteral("qty"), LogicalType::SmallInt, BtrieveType::Integer, 2, 2);
    if (name.compare(QLatin1String("committed"), Qt::CaseInsensitive) == 0)
        return dbtest::field(QStringLiteral("committed"), LogicalType::Boolean, BtrieveType::Bit, 4, 1, 1);
    return std::nullopt;
}

db::SqlCondition compile(const QString& filter) { return db::compileFilter(filter, fieldOf, true, false); }

// Filters are typed by users and built from outside input: nesting deep
// enough to exhaust the stack (ours or SQLite's parser's) is refused with the
// place it goes too deep.
TEST(Filter, DeepNestingIsRefusedWithItsPosition)
{
    const int limit = db::kMaxFilterNesting;
    const QString tooDeep = QStringLiteral("nested more than %1 levels deep").arg(limit);
    struct Case {
        const char* label;
        QString filter;
        QString expected;
    };
    // Positions count from 1. "not " has 4 characters, so the first one too many starts at 4 *
    // limit + 1; "(not " has 5 characters and opens two levels, hence 5 * (limit / 2) + 1; "qty =
    // 1 and " has 12.
    const Case cases[] = {
        { "10,000 (", QString(10000, u'(') + QStringLiteral("qty = 1") + QString(10000, u')'),
            tooDeep + QStringLiteral(" at position %1").arg(limit + 1) },
        { "50,000 not", QStringLiteral("not ").repeated(50000) + QStringLiteral("committed"),
            tooDeep + QStringLiteral(" at position %1").arg(4 * limit + 1) },
        { "brackets and not", QStringLiteral("(not ").repeated(5000) + QStringLiteral("committed"),
            tooDeep + QStringLiteral(" at position %1").arg(5 * (limit / 2) + 1) },
        { "chains inside chains",
            QStringLiteral("qty = 1 and (qty = 2 or (").repeated(limit) + QStringLiteral("qty = 3"),
            tooDeep },
        { "not around a condition", QStringLiteral("not ").repeated(limit) + QStringLiteral("committed"),
            tooDeep },
        { "20,000 and", QStringLiteral("qty = 1 and ").repeated(20000) + QStringLiteral("qty = 2"),
            QStringLiteral("more than %1 comparisons at position %2")
                .arg(db::kMaxFilterComparisons)
                .arg(12 * db::kMaxFilterComparisons + 1) },
    };
    for (const Case& c : cases) {
        try {
            compile(c.filter);
            ADD_FAILURE() << "no error for " << c.label;
        } catch (const EDatabaseError& error) {
            EXPECT_EQ(error.status(), BtrieveStatus::InvalidOperation) << c.label;
            // A failure prints just the end of the message, because these filters run to 240,000
            // characters.
            EXPECT_TRUE(error.message().contains(c.expected))
                << c.label << ": " << error.message().right(120).toStdString();
        }
    }
}

// Up to the limits, the condition compiles and SQLite runs it beside a
// condition of the data set's own (a range).
TEST(Filter, NestingUpToTheLimitsRuns)
{
    const int limit = db::kMaxFilterNesting;
    struct Case {
        QString filter;
        int rows;
    };
    // The row has qty 1 and committed 1. Both expected zeros need an odd number of negations,
    // limit - 1 and limit / 2 - 1, so they hold while the nesting limit is a multiple of 4.
    const Case cases[] = {
        { QString(limit, u'(') + QStringLiteral("qty = 1") + QString(limit, u')'), 1 },
        { QStringLiteral("not ").repeated(limit - 1) + QStringLiteral("committed"), 0 },
        { QStringLiteral("not (qty = 2 or ").repeated(limit / 2 - 1) + QStringLiteral("qty = 1")
                + QString(limit / 2 - 1, u')'),
            0 },
        { QStringLiteral("qty = 2 or ").repeated(db::kMaxFilterComparisons - 1) + QStringLiteral("qty = 1"),
            1 },
    };
    db::SqlConnection connection(QString(), db::SqlConnection::Mode::Memory, 0);
    connection.exec(
        QStringLiteral("CREATE TABLE t(qty INTEGER, committed INTEGER); INSERT INTO t VALUES (1, 1)"));
    for (const Case& c : cases) {
        const db::SqlCondition condition = compile(c.filter);
        db::SqlStatement statement(connection.handle(),
            QStringLiteral("SELECT count(*) FROM t WHERE (qty >= 0) AND (qty <= 9 AND ") + condition.sql
                + u')',
            QStringLiteral("t"));
        // SQLite numbers parameters from 1, while the list counts from 0.
        for (int i = 0; i < condition.params.size(); ++i)
            statement.bind(i + 1, condition.params[i]);
        ASSERT_TRUE(statement.step()) << c.filter.left(40).toStdString();
        EXPECT_EQ(statement.columnInt(0), c.rows) << c.filter.left(40).toStdString();
    }
}

}
