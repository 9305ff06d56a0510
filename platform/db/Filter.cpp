/*
 * Compiles a filter expression into an SQL condition with "?" parameters, in a single pass without
 * building a tree. compileFilter runs a FilterCompiler, whose next() scans one token at a time
 * while the parsing methods descend from "or" through "and" and "not" to a single comparison, each
 * returning its SQL and parameters to its caller. Literals compared with a field first go through
 * the field codec, so that they meet the column in its stored form. Parameters are gathered in the
 * order of their "?" marks, and this order has to survive any change. Errors throw EDatabaseError
 * with the position of the current token.
 */
#include "platform/db/Filter.h"

#include <algorithm>

#include <QRegularExpression>

#include "platform/core/Errors.h"
#include "platform/db/FieldCodec.h"
#include "platform/db/Sqlite.h"

namespace db {

namespace {

enum class TokenKind { End, Name, String, Number, Operator, LeftParen, RightParen };

// text is the meaning, not the source: a string without its quotes and with doubled quotes made
// single, a name without its brackets. position is the zero-based start in the expression, which
// error() reports counted from 1.
struct Token {
    TokenKind kind = TokenKind::End;
    QString text;
    qsizetype position = 0;
};

// A value in a comparison: a field, or a literal (null for the Null keyword).
struct Operand {
    std::optional<FieldDef> field;
    QVariant literal;
    // Set for the words true and false alone, as only they may stand as a whole condition; a lone
    // number or string may not.
    bool isBoolean = false;
};

// A recursive descent parser for one expression. It keeps references to the expression and the
// lookup function, so both must outlive it, and its counters are not reset, so each object serves
// one compile() call.
class FilterCompiler final {
public:
    FilterCompiler(const QString& expression, const std::function<std::optional<FieldDef>(const QString&)>& fieldOf,
                   bool caseInsensitive, bool partialCompare)
        : expression_(expression), fieldOf_(fieldOf), caseInsensitive_(caseInsensitive), partialCompare_(partialCompare)
    {
    }

    SqlCondition compile()
    {
        // Loads the first token. From here on token_ is the first one not yet used: every parsing
        // method starts on it and leaves it just past its own part.
        next();
        Part part = orExpression();
        // The grammar stops at the first token it cannot use, so leftovers such as the last
        // bracket in "Qty = 1)" show up only here.
        if (token_.kind != TokenKind::End)
            error(QStringLiteral("unexpected '%1'").arg(token_.text));
        return part.condition;
    }

private:
    [[noreturn]] void error(const QString& reason) const
    {
        throw EDatabaseError(QStringLiteral("Invalid filter expression '%1': %2 at position %3").arg(expression_, reason).arg(token_.position + 1),
                             BtrieveStatus::InvalidOperation);
    }

    // Reads the next token into token_ and moves position_ behind it. At the end of the text it
    // gives End, however often it is called.
    void next()
    {
        const QString& text = expression_;
        qsizetype i = position_;
        while (i < text.size() && text[i].isSpace())
            ++i;
        // Set before the kind is known, so that an error raised while scanning already points at
        // the offending token.
        token_ = Token{TokenKind::End, QString(), i};
        if (i >= text.size()) {
            position_ = i;
            return;
        }
        const QChar c = text[i];
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            token_.kind = c == QLatin1Char('(') ? TokenKind::LeftParen : TokenKind::RightParen;
            token_.text = c;
            position_ = i + 1;
            return;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString value;
            qsizetype j = i + 1;
            // Runs to the matching quote. The same quote doubled stands for one, so 'O''Brien'
            // gives O'Brien; the other kind of quote needs no doubling.
            for (;; ++j) {
                if (j >= text.size()) {
                    token_.position = i;
                    error(QStringLiteral("unterminated string"));
                }
                if (text[j] == c) {
                    if (j + 1 < text.size() && text[j + 1] == c) {
                        value += c;
                        ++j;
                        continue;
                    }
                    break;
                }
                value += text[j];
            }
            token_.kind = TokenKind::String;
            token_.text = value;
            position_ = j + 1;
            return;
        }
        // Brackets allow names with blanks or other signs; everything up to the first closing
        // bracket belongs to the name.
        if (c == QLatin1Char('[')) {
            const qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                error(QStringLiteral("unterminated field name"));
            token_.kind = TokenKind::Name;
            token_.text = text.mid(i + 1, close - i - 1);
            position_ = close + 1;
            return;
        }
        // The two-character operators must come first, or "<=" would be taken as "<" and leave a
        // stray "=" behind.
        static const QStringList operators{QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="), QStringLiteral(">="),
                                           QStringLiteral("="),  QStringLiteral("<"),  QStringLiteral(">")};
        for (const QString& op : operators) {
            if (text.mid(i, op.size()) == op) {
                token_.kind = TokenKind::Operator;
                token_.text = op;
                position_ = i + op.size();
                return;
            }
        }
        // \G ties the match to position i; without it the search would run on and find a number
        // further along. The minus belongs to the number, as the grammar has no arithmetic.
        static const QRegularExpression number(QStringLiteral("\\G-?(\\d+(\\.\\d*)?|\\.\\d+)([eE][-+]?\\d+)?"));
        const QRegularExpressionMatch numberMatch = number.match(text, i);
        if (numberMatch.hasMatch() && (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-'))) {
            token_.kind = TokenKind::Number;
            token_.text = numberMatch.captured(0);
            position_ = i + numberMatch.capturedLength(0);
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$')) {
            qsizetype j = i;
            while (j < text.size() && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('_') || text[j] == QLatin1Char('$')
                                       || text[j] == QLatin1Char('.') || text[j] == QLatin1Char('#')))
                ++j;
            token_.kind = TokenKind::Name;
            token_.text = text.mid(i, j - i);
            position_ = j;
            return;
        }
        error(QStringLiteral("unexpected character '%1'").arg(c));
    }

    // Ignores letter case and looks only at name tokens, so the quoted string 'and' stays a value.
    bool isKeyword(const char* keyword) const
    {
        return token_.kind == TokenKind::Name && token_.text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }

    // A compiled part and the levels of brackets its SQL nests: SQLite's
    // parser keeps a small fixed stack, so the SQL built must stay shallow.
    struct Part {
        SqlCondition condition;
        int height = 0;
    };

    // One level deeper: "not" or a bracket inside the current part.
    class Nesting final {
    public:
        explicit Nesting(FilterCompiler& compiler)
            : compiler_(compiler)
        {
            // Counted on the way in, so that deep input stops the recursion of the parser itself
            // before it goes further; the height of the SQL is known only on the way back.
            if (++compiler_.nesting_ > kMaxFilterNesting)
                compiler_.nestingError();
        }
        ~Nesting() { --compiler_.nesting_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        FilterCompiler& compiler_;
    };

    [[noreturn]] void nestingError() const
    {
        error(QStringLiteral("nested more than %1 levels deep").arg(kMaxFilterNesting));
    }

    // A chain of one operator is one level of SQL ("(a OR b OR c)"), however
    // long: only nesting costs parser stack.
    template <typename Operand> Part chain(const char* keyword, const char* op, Operand operand)
    {
        Part first = operand();
        // A single operand passes through without brackets of its own, so the levels of grammar
        // that go unused cost no SQL depth.
        if (!isKeyword(keyword))
            return first;
        QStringList terms { first.condition.sql };
        int height = first.height;
        while (isKeyword(keyword)) {
            next();
            Part term = operand();
            terms.append(term.condition.sql);
            // Appended in step with the terms, which keeps each parameter matched to its "?" in
            // the joined SQL.
            first.condition.params += term.condition.params;
            height = std::max(height, term.height);
        }
        first.condition.sql = QLatin1Char('(') + terms.join(QLatin1String(op)) + QLatin1Char(')');
        // "A = 1 or B = 2 or C = 3" has three terms of height 1 and becomes one bracket of height
        // 2; a fourth term would leave it at 2.
        first.height = deeper(height);
        return first;
    }

    // Guards the depth of the SQL, which nesting_ alone does not measure: in "A = 1 or (B = 2 and
    // C = 3)" the source nests one level, while the SQL reaches height 3.
    int deeper(int height) const
    {
        if (height + 1 > kMaxFilterNesting)
            nestingError();
        return height + 1;
    }

    // The loosest operator comes first in the descent, so "A = 1 or B = 2 and C = 3" groups the
    // last two comparisons together.
    Part orExpression()
    {
        return chain("or", " OR ", [this] { return andExpression(); });
    }

    Part andExpression()
    {
        return chain("and", " AND ", [this] { return notExpression(); });
    }

    // Binds tighter than "and": "not A = 1 and B = 2" negates the first comparison only. Calling
    // itself allows repeated "not", each costing one level.
    Part notExpression()
    {
        if (isKeyword("not")) {
            const Nesting nesting(*this);
            next();
            Part inner = notExpression();
            inner.condition.sql = QStringLiteral("(NOT %1)").arg(inner.condition.sql);
            inner.height = deeper(inner.height);
            return inner;
        }
        return comparison();
    }

    Part comparison()
    {
        if (token_.kind == TokenKind::LeftParen) {
            const Nesting nesting(*this);
            next();
            Part inner = orExpression();
            if (token_.kind != TokenKind::RightParen)
                error(QStringLiteral("')' expected"));
            next();
            // The brackets themselves add no SQL: a chain or a negation inside brings its own, so
            // the height stays that of the inner part.
            return inner;
        }
        // Counts over the whole expression, bracketed parts included, not per chain.
        if (++comparisons_ > kMaxFilterComparisons)
            error(QStringLiteral("more than %1 comparisons").arg(kMaxFilterComparisons));
        return { comparisonOfOperands(), 1 };
    }

    // Handles the forms without an operator first: a boolean field on its own tests for nonzero,
    // and true or false on its own becomes a constant. Anything else needs an operator and a
    // second operand.
    SqlCondition comparisonOfOperands()
    {
        const Operand left = operand();
        if (isKeyword("like"))
            return likeComparison(left);
        if (token_.kind != TokenKind::Operator) {
            if (left.field && fieldTypeOf(*left.field) == TFieldType::ftBoolean)
                return {QStringLiteral("(%1 <> 0)").arg(quoteIdentifier(left.field->name)), {}};
            if (!left.field && left.isBoolean)
                return {left.literal.toBool() ? QStringLiteral("(1)") : QStringLiteral("(0)"), {}};
            error(QStringLiteral("comparison operator expected"));
        }
        QString op = token_.text == QLatin1String("!=") ? QStringLiteral("<>") : token_.text;
        next();
        const Operand right = operand();
        // compare() converts the literal by the field on its left, so "5 < Qty" is turned into
        // "Qty > 5". With two fields or two literals the order stays as written.
        if (!left.field && right.field)
            return compare(right, mirrored(op), left);
        return compare(left, op, right);
    }

    // "field like 'pattern'": only "%" in the pattern is a wildcard; every
    // other character, SQL's own "_" included, matches itself. Letter case
    // is ignored (ASCII letters), as by SQLite's LIKE.
    SqlCondition likeComparison(const Operand& left)
    {
        next();
        if (!left.field || storageClassOf(*left.field) != StorageClass::Text)
            error(QStringLiteral("like needs a text field on its left"));
        if (token_.kind != TokenKind::String)
            error(QStringLiteral("like needs a quoted pattern"));
        QString pattern = token_.text;
        next();
        // Backslashes must be doubled before the underscores are escaped, or the ones added for
        // "_" would be doubled too. The pattern 10_% ends up as 10\_%, with its percent sign still
        // a wildcard.
        pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        pattern.replace(QLatin1Char('_'), QLatin1String("\\_"));
        // The pattern is bound as written and not passed through storedLiteral, which could cut it
        // to the field's size or drop blanks at its end.
        return {QStringLiteral("(%1 LIKE ? ESCAPE '\\')").arg(quoteIdentifier(left.field->name)), {pattern}};
    }

    // The operator that keeps the meaning when the two sides are swapped; "=" and "<>" are their
    // own mirror.
    static QString mirrored(const QString& op)
    {
        if (op == QLatin1String("<"))
            return QStringLiteral(">");
        if (op == QLatin1String(">"))
            return QStringLiteral("<");
        if (op == QLatin1String("<="))
            return QStringLiteral(">=");
        if (op == QLatin1String(">="))
            return QStringLiteral("<=");
        return op;
    }

    Operand operand()
    {
        Operand result;
        switch (token_.kind) {
        case TokenKind::String:
            result.literal = token_.text;
            break;
        case TokenKind::Number: {
            bool isInteger = false;
            const qint64 integer = token_.text.toLongLong(&isInteger);
            // Numbers with a fraction or an exponent, and whole ones too large for qint64, are
            // held as doubles.
            result.literal = isInteger ? QVariant(integer) : QVariant(token_.text.toDouble());
            break;
        }
        case TokenKind::Name:
            if (isKeyword("true") || isKeyword("false")) {
                result.literal = isKeyword("true");
                result.isBoolean = true;
            } else if (isKeyword("null")) {
                // A null literal compared with a field ends up as that field's empty column value,
                // so "Due = null" on a date field compares with 0 and finds the records without a
                // date. An SQL NULL would match nothing.
                result.literal = QVariant();
            } else {
                result.field = fieldOf_(token_.text);
                if (!result.field)
                    error(QStringLiteral("unknown field '%1'").arg(token_.text));
            }
            break;
        default:
            error(token_.kind == TokenKind::End ? QStringLiteral("value expected at the end") : QStringLiteral("value expected"));
        }
        // Moves on only after the lookup, so that an unknown field is reported at its own
        // position.
        next();
        return result;
    }

    // Gives the literal the same conversion and checks as a value set in the field, so that a date
    // text becomes a Julian day and a blank-padded string loses its end blanks before the
    // comparison.
    QVariant storedLiteral(const FieldDef& field, const QVariant& literal) const
    {
        const TFieldType type = fieldTypeOf(field);
        try {
            return toStored(field, type, toFieldValue(field, type, literal, field.name));
        } catch (const EDatabaseError& e) {
            // Drops the status part of the codec's message, since error() wraps the reason in a
            // new exception with a status of its own.
            const QString reason = e.message().section(QStringLiteral(" (status "), 0, 0);
            error(reason);
        }
    }

    // Builds the SQL for one comparison. A field, if there is one, must be on the left; two
    // literals are bound as they are, with no field to convert them by.
    SqlCondition compare(const Operand& left, const QString& op, const Operand& right) const
    {
        if (!left.field)
            return {QStringLiteral("(? %1 ?)").arg(op), {left.literal, right.literal}};
        const FieldDef& field = *left.field;
        const bool text = storageClassOf(field) == StorageClass::Text;
        const QString collation = text && caseInsensitive_ ? QStringLiteral(" COLLATE NOCASE") : QString();
        const QString column = quoteIdentifier(field.name);
        // Two columns are compared in their stored forms, with no conversion between them; the
        // collation follows the left field.
        if (right.field)
            return {QStringLiteral("(%1 %2 %3%4)").arg(column, op, quoteIdentifier(right.field->name), collation), {}};
        // With partial comparison on, a final asterisk asks for a match of the beginning, for "="
        // and "<>" only. 'AB*' binds AB twice, once for its length and once for its value, and
        // compares the first 2 characters of the column. A lone asterisk leaves an empty prefix,
        // which "=" finds in every row.
        if (text && partialCompare_ && (op == QLatin1String("=") || op == QLatin1String("<>")) && right.literal.typeId() == QMetaType::QString
            && right.literal.toString().endsWith(QLatin1Char('*'))) {
            QString prefix = right.literal.toString();
            prefix.chop(1);
            const QVariant stored = storedLiteral(field, prefix);
            const QString match = QStringLiteral("substr(%1, 1, length(?)) = ?%2").arg(column, collation);
            return {op == QLatin1String("=") ? QStringLiteral("(%1)").arg(match) : QStringLiteral("(NOT %1)").arg(match), {stored, stored}};
        }
        return {QStringLiteral("(%1 %2 ?%3)").arg(column, op, collation), {storedLiteral(field, right.literal)}};
    }

    const QString& expression_;
    const std::function<std::optional<FieldDef>(const QString&)>& fieldOf_;
    bool caseInsensitive_;
    bool partialCompare_;
    Token token_;
    // Where the next scan starts, just past token_, so it runs ahead of the token being parsed.
    qsizetype position_ = 0;
    // Levels open at this moment, back to 0 after a successful compile, whereas comparisons_ only
    // grows.
    int nesting_ = 0;
    int comparisons_ = 0;
};

}

// Undoes in advance what the scanner does with a quoted string: O'Brien becomes 'O''Brien' and is
// read back as O'Brien. Only quotes are treated, so a final asterisk or a percent sign keeps its
// wildcard meaning where the filter gives it one.
QString quotedFilterString(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// A blank expression is an error, as a value is expected, so a caller without a filter must not
// call this. fieldOf returns nothing for names it does not know, which is reported as an unknown
// field.
SqlCondition compileFilter(const QString& expression, const std::function<std::optional<FieldDef>(const QString&)>& fieldOf,
                           bool caseInsensitive, bool partialCompare)
{
    return FilterCompiler(expression, fieldOf, caseInsensitive, partialCompare).compile();
}

}
