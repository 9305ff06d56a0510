/*
 * Turns formula text into a FormulaNode tree in two passes. The Lexer first cuts the whole text
 * into tokens ending with an End token; the Parser then reads them by recursive descent, with one
 * method for each level of precedence, from expression down to primary. Function names and
 * argument counts are checked here, while fields, parameters and other formulas are left to the
 * context at evaluation. The depth of both the parser's recursion and the resulting tree is held
 * to kMaxFormulaNesting. The first error ends the parse with an EReportError that gives its
 * position.
 */
#include "platform/report/FormulaParser.h"

#include <optional>
#include <unordered_map>

#include "platform/report/FormulaFunctions.h"
#include "platform/report/ReportError.h"

namespace report {

namespace {

    enum class TokenType { End, Number, String, Reference, Name, Symbol };

    struct Token {
        TokenType type = TokenType::End;
        QString text; // symbol, name, string content, reference content
        // Filled for Number tokens; the others leave it at 0.
        double number = 0;
        // Counted from 0 at the first character of the token; syntaxError adds 1 for the reader.
        int position = 0;
    };

    [[noreturn]] void syntaxError(int position, const QString& what)
    {
        throw EReportError(ReportErrorCode::FormulaError,
            QStringLiteral("%1 (at character %2 of the formula)").arg(what).arg(position + 1));
    }

    // Splits the text with a single cursor, pos_. Each read method starts with pos_ on the first
    // character of its token and leaves it just behind the last one; the loop in tokens depends on
    // that to move forward.
    class Lexer final {
    public:
        explicit Lexer(const QString& text)
            : text_(text)
        {
        }

        std::vector<Token> tokens()
        {
            std::vector<Token> result;
            for (;;) {
                skipBlanksAndComments();
                Token token;
                token.position = pos_;
                if (pos_ >= text_.size()) {
                    // The list thus ends with one End token even for an empty text, which the
                    // Parser needs in order to look ahead without a bounds test.
                    result.push_back(token);
                    return result;
                }
                const QChar c = text_[pos_];
                // A point starts a number only when a digit follows, so .5 is a number while a
                // lone point goes to readSymbol and is refused.
                if (c.isDigit() || (c == u'.' && pos_ + 1 < text_.size() && text_[pos_ + 1].isDigit()))
                    readNumber(token);
                else if (c == u'"' || c == u'\'')
                    readString(token, c);
                else if (c == u'{')
                    readReference(token);
                else if (c.isLetter() || c == u'_')
                    readName(token);
                else
                    readSymbol(token);
                result.push_back(token);
            }
        }

    private:
        void skipBlanksAndComments()
        {
            // Loops because blanks and comments can alternate. A comment stops in front of its
            // line break, which the next round skips as a blank. Since this runs before a token is
            // read, two slashes are not seen as two divisions.
            while (pos_ < text_.size()) {
                if (text_[pos_].isSpace()) {
                    ++pos_;
                } else if (text_.mid(pos_, 2) == QLatin1String("//")) {
                    while (pos_ < text_.size() && text_[pos_] != u'\n')
                        ++pos_;
                } else {
                    return;
                }
            }
        }

        // Reads digits with at most one point and no sign or exponent; unary deals with signs. 12.
        // is accepted, and 1.2.3 splits into 1.2 and .3, which the parser then refuses as
        // remaining text.
        void readNumber(Token& token)
        {
            const int start = pos_;
            while (pos_ < text_.size() && text_[pos_].isDigit())
                ++pos_;
            if (pos_ < text_.size() && text_[pos_] == u'.') {
                ++pos_;
                while (pos_ < text_.size() && text_[pos_].isDigit())
                    ++pos_;
            }
            token.type = TokenType::Number;
            token.text = text_.mid(start, pos_ - start);
            token.number = token.text.toDouble();
        }

        void readString(Token& token, QChar quote)
        {
            const int start = pos_;
            ++pos_;
            QString content;
            for (;;) {
                if (pos_ >= text_.size())
                    syntaxError(start, QStringLiteral("The string is missing its closing quote"));
                if (text_[pos_] == quote) {
                    // A doubled quote stands for one quote inside the string, so "a""b" holds a"b.
                    // The other kind of quote needs no doubling.
                    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == quote) {
                        content += quote;
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                content += text_[pos_++];
            }
            token.type = TokenType::String;
            token.text = content;
        }

        void readReference(Token& token)
        {
            const int start = pos_;
            // The first closing brace ends the reference and nothing before it is interpreted, so
            // names with blanks or operator characters work inside braces.
            const int close = text_.indexOf(u'}', pos_);
            if (close < 0)
                syntaxError(start, QStringLiteral("The field name is missing its closing brace"));
            token.type = TokenType::Reference;
            token.text = text_.mid(pos_ + 1, close - pos_ - 1).trimmed();
            pos_ = close + 1;
        }

        void readName(Token& token)
        {
            const int start = pos_;
            while (pos_ < text_.size() && (text_[pos_].isLetterOrNumber() || text_[pos_] == u'_'))
                ++pos_;
            token.type = TokenType::Name;
            token.text = text_.mid(start, pos_ - start);
        }

        void readSymbol(Token& token)
        {
            static const QStringList twoCharacter
                = { QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>") };
            const QString two = text_.mid(pos_, 2);
            token.type = TokenType::Symbol;
            // Tried before the single characters; otherwise <= would be split into < and =.
            if (twoCharacter.contains(two)) {
                token.text = two;
                pos_ += 2;
                return;
            }
            static const QString single = QStringLiteral("+-*/\\&=<>()[],;");
            // A symbol has to be listed here to reach the parser; a new operator character needs
            // an entry as well as its handling there.
            if (!single.contains(text_[pos_]))
                syntaxError(pos_, QStringLiteral("The character '%1' is not allowed here").arg(text_[pos_]));
            token.text = text_[pos_++];
        }

        // A reference and not a copy, so the string has to outlive the Lexer.
        const QString& text_;
        int pos_ = 0;
    };

    using Node = std::unique_ptr<FormulaNode>;

    [[noreturn]] void nestingError(int position)
    {
        syntaxError(position,
            QStringLiteral("The formula is nested more than %1 levels deep").arg(kMaxFormulaNesting));
    }

    Node makeNode(NodeKind kind, int position)
    {
        auto node = std::make_unique<FormulaNode>();
        node->kind = kind;
        node->position = position;
        return node;
    }

    // Returns the spelling of the list whatever the case in the formula, so pagenumber becomes
    // PageNumber and a context can compare names exactly.
    std::optional<QString> specialName(const QString& name)
    {
        static const QStringList specials = { QStringLiteral("PageNumber"), QStringLiteral("TotalPageCount"),
            QStringLiteral("PrintDate"), QStringLiteral("PrintTime"), QStringLiteral("RecordNumber"),
            QStringLiteral("CurrentDate") };
        for (const QString& special : specials) {
            if (special.compare(name, Qt::CaseInsensitive) == 0)
                return special;
        }
        return std::nullopt;
    }

    // Each level parses its operands with the next tighter one. From loosest to tightest these are
    // if, or, and, not, comparisons, &, + and -, the multiplying operators, signs, and subscripts.
    // In 1 + 2 * 3, additive therefore receives 2 * 3 as a finished operand.
    class Parser final {
    public:
        explicit Parser(std::vector<Token> tokens)
            : tokens_(std::move(tokens))
        {
        }

        Node parse()
        {
            skipSemicolons();
            // An empty formula, or one of comments and semicolons alone, is not an error: it
            // becomes a literal holding a default Value.
            if (peek().type == TokenType::End)
                return makeNode(NodeKind::Literal, 0);
            Node result = expression();
            skipSemicolons();
            // Semicolons may surround the expression but not separate two of them, so 1; 2 is
            // refused at the 2.
            if (peek().type != TokenType::End)
                syntaxError(peek().position,
                    QStringLiteral("The remaining text does not appear to be part of the formula"));
            return result;
        }

    private:
        // Needs no bounds test because take does not move index_ past the last token.
        const Token& peek() const { return tokens_[index_]; }
        // At the End token it returns that token again without advancing. The token is returned by
        // value, so callers can keep it while parsing goes on.
        Token take() { return tokens_[index_ == tokens_.size() - 1 ? index_ : index_++]; }

        bool isSymbol(const char* symbol) const
        {
            return peek().type == TokenType::Symbol && peek().text == QLatin1String(symbol);
        }
        // Keywords are ordinary Name tokens compared without regard to case. The type test keeps a
        // quoted string such as "and" from being taken for one.
        bool isKeyword(const char* keyword) const
        {
            return peek().type == TokenType::Name
                && peek().text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
        }
        void expectSymbol(const char* symbol)
        {
            if (!isSymbol(symbol))
                syntaxError(peek().position, QStringLiteral("'%1' expected").arg(QLatin1String(symbol)));
            take();
        }
        void expectKeyword(const char* keyword)
        {
            if (!isKeyword(keyword))
                syntaxError(peek().position, QStringLiteral("'%1' expected").arg(QLatin1String(keyword)));
            take();
        }
        void skipSemicolons()
        {
            while (isSymbol(";"))
                take();
        }

        // One level deeper in the parser's own recursion: a bracket, a
        // "not" or a sign; refused past the limit before the stack runs out.
        class Nesting final {
        public:
            Nesting(Parser& parser, int position)
                : parser_(parser)
            {
                // When this throws, the destructor does not run and the count stays raised. That
                // has no effect, because the exception ends the whole parse and the Parser goes
                // with it.
                if (++parser_.nesting_ > kMaxFormulaNesting)
                    nestingError(position);
            }
            ~Nesting() { --parser_.nesting_; }
            // A copy would lower the count twice for one increase.
            Nesting(const Nesting&) = delete;
            Nesting& operator=(const Nesting&) = delete;

        private:
            Parser& parser_;
        };

        // Makes child the next child of node. Evaluating and freeing the tree
        // recurse through its levels, so a long chain of operators ("1+1+...")
        // is bounded as brackets are.
        void adopt(FormulaNode& node, Node child)
        {
            // The height of a node is one more than that of its tallest child. In 1+2+3 the inner
            // sum has height 1 and the outer one 2. A child must have all its own children before
            // it is adopted, because later growth would not be passed up to its parent.
            const int height = heights_[child.get()] + 1;
            // References into an unordered_map stay valid when it grows, and the height of the
            // child has already been copied.
            int& nodeHeight = heights_[&node];
            if (height > nodeHeight) {
                // Checked while the tree grows, so a long chain is refused before a deeper tree
                // exists. A height equal to the limit is still accepted.
                if (height > kMaxFormulaNesting)
                    nestingError(node.position);
                nodeHeight = height;
            }
            node.children.push_back(std::move(child));
        }

        // The position is that of the operator, so a division by zero is reported at the division
        // sign and not at an operand.
        Node binary(BinaryOp op, Node left, Node right, int position)
        {
            Node node = makeNode(NodeKind::Binary, position);
            node->op = op;
            adopt(*node, std::move(left));
            adopt(*node, std::move(right));
            return node;
        }

        Node expression()
        {
            // Brackets, subscripts, array items, function arguments and the parts of an if all
            // come back through here, so this one guard counts them all.
            const Nesting nesting(*this, peek().position);
            if (isKeyword("if")) {
                Node node = makeNode(NodeKind::If, take().position);
                adopt(*node, expression());
                expectKeyword("then");
                adopt(*node, expression());
                // An inner if has the first chance to take the else, so in if a then if b then c
                // else d the else belongs to if b.
                if (isKeyword("else")) {
                    take();
                    adopt(*node, expression());
                }
                return node;
            }
            return orExpression();
        }

        Node orExpression()
        {
            Node left = andExpression();
            while (isKeyword("or")) {
                // The operator is taken in a statement of its own because C++ does not fix the
                // order in which arguments are evaluated; inside the call below, the right operand
                // could be parsed first. The other operator methods do the same.
                const int position = take().position;
                // Making the result the new left operand groups from the left: a or b or c becomes
                // (a or b) or c.
                left = binary(BinaryOp::Or, std::move(left), andExpression(), position);
            }
            return left;
        }

        Node andExpression()
        {
            // Operands of or are parsed here, so a or b and c means a or (b and c).
            Node left = notExpression();
            while (isKeyword("and")) {
                const int position = take().position;
                left = binary(BinaryOp::And, std::move(left), notExpression(), position);
            }
            return left;
        }

        Node notExpression()
        {
            if (isKeyword("not")) {
                // The method calls itself without passing through expression, so a row of nots has
                // to be counted here.
                const Nesting nesting(*this, peek().position);
                Node node = makeNode(NodeKind::Not, take().position);
                // The operand includes a whole comparison: not a = b means not (a = b).
                adopt(*node, notExpression());
                return node;
            }
            return comparison();
        }

        // Takes one comparison and does not loop, so 1 < 2 < 3 ends after the 2 and the second <
        // is refused as remaining text.
        Node comparison()
        {
            Node left = concatenation();
            struct Operator {
                const char* symbol;
                BinaryOp op;
            };
            static const Operator operators[] = { { "=", BinaryOp::Equal }, { "<>", BinaryOp::NotEqual },
                { "<", BinaryOp::Less }, { "<=", BinaryOp::LessEqual }, { ">", BinaryOp::Greater },
                { ">=", BinaryOp::GreaterEqual } };
            for (const Operator& candidate : operators) {
                // Compares the whole token, so < does not match <= and the order of the list does
                // not matter.
                if (isSymbol(candidate.symbol)) {
                    const int position = take().position;
                    return binary(candidate.op, std::move(left), concatenation(), position);
                }
            }
            if (isKeyword("startswith")) {
                const int position = take().position;
                return binary(BinaryOp::StartsWith, std::move(left), concatenation(), position);
            }
            if (isKeyword("in")) {
                const int position = take().position;
                Node first = concatenation();
                // Only the word after the first operand tells a range from a list: x in 1 to 5
                // becomes InRange with three children, x in [1, 5] becomes InList with two.
                if (isKeyword("to")) {
                    take();
                    Node node = makeNode(NodeKind::InRange, position);
                    adopt(*node, std::move(left));
                    adopt(*node, std::move(first));
                    adopt(*node, concatenation());
                    return node;
                }
                Node node = makeNode(NodeKind::InList, position);
                adopt(*node, std::move(left));
                adopt(*node, std::move(first));
                return node;
            }
            return left;
        }

        // Binds looser than + and -, so "a" & 1 + 2 adds first and then joins the text of 3.
        Node concatenation()
        {
            Node left = additive();
            while (isSymbol("&")) {
                const int position = take().position;
                left = binary(BinaryOp::Concatenate, std::move(left), additive(), position);
            }
            return left;
        }

        Node additive()
        {
            // Equal precedence groups from the left, so 10 - 4 - 3 is (10 - 4) - 3 = 3.
            Node left = multiplicative();
            for (;;) {
                if (isSymbol("+")) {
                    const int position = take().position;
                    left = binary(BinaryOp::Add, std::move(left), multiplicative(), position);
                } else if (isSymbol("-")) {
                    const int position = take().position;
                    left = binary(BinaryOp::Subtract, std::move(left), multiplicative(), position);
                } else {
                    return left;
                }
            }
        }

        Node multiplicative()
        {
            Node left = unary();
            for (;;) {
                // The operator is identified by looking ahead and taken only after a match, so a
                // token that belongs to a looser level stays in place for it.
                std::optional<BinaryOp> op;
                if (isSymbol("*"))
                    op = BinaryOp::Multiply;
                else if (isSymbol("/"))
                    op = BinaryOp::Divide;
                else if (isSymbol("\\"))
                    op = BinaryOp::IntegerDivide;
                else if (isKeyword("mod"))
                    op = BinaryOp::Modulo;
                if (!op)
                    return left;
                const int position = take().position;
                left = binary(*op, std::move(left), unary(), position);
            }
        }

        Node unary()
        {
            if (!isSymbol("-") && !isSymbol("+"))
                return postfix();
            // Signs recurse directly, so a long row of them is counted like brackets.
            const Nesting nesting(*this, peek().position);
            const Token sign = take();
            // A plus sign leaves no node in the tree, so its operand is not checked to be a
            // number.
            if (sign.text == QLatin1String("+"))
                return unary();
            Node node = makeNode(NodeKind::Negate, sign.position);
            // The operand includes its subscripts, so -x[1] negates the element and not x.
            adopt(*node, unary());
            return node;
        }

        Node postfix()
        {
            Node node = primary();
            // Loops so that x[1][2] takes a subscript of a subscript: what has been built so far
            // becomes the first child of the next node.
            while (isSymbol("[")) {
                Node subscript = makeNode(NodeKind::Subscript, take().position);
                adopt(*subscript, std::move(node));
                adopt(*subscript, expression());
                // "to" is not an operator, so the expression before it stops there by itself.
                if (isKeyword("to")) {
                    take();
                    adopt(*subscript, expression());
                }
                expectSymbol("]");
                node = std::move(subscript);
            }
            return node;
        }

        Node primary()
        {
            const Token token = take();
            switch (token.type) {
            case TokenType::End:
                // syntaxError does not return, so this case cannot run on into the next one.
                syntaxError(token.position, QStringLiteral("The formula ends where a value is expected"));
            case TokenType::Number: {
                Node node = makeNode(NodeKind::Literal, token.position);
                node->value = Value::number(token.number);
                return node;
            }
            case TokenType::String: {
                Node node = makeNode(NodeKind::Literal, token.position);
                node->value = Value::string(token.text);
                return node;
            }
            case TokenType::Reference:
                return reference(token);
            case TokenType::Name:
                return name(token);
            case TokenType::Symbol:
                break;
            }
            // Brackets leave no node of their own; they show only in the shape of the tree.
            if (token.text == QLatin1String("(")) {
                Node node = expression();
                expectSymbol(")");
                return node;
            }
            // A [ where a value is expected starts an array, while one after a value is taken by
            // postfix as a subscript. An empty array is allowed.
            if (token.text == QLatin1String("[")) {
                Node node = makeNode(NodeKind::Array, token.position);
                if (!isSymbol("]")) {
                    adopt(*node, expression());
                    while (isSymbol(",")) {
                        take();
                        adopt(*node, expression());
                    }
                }
                expectSymbol("]");
                return node;
            }
            syntaxError(token.position, QStringLiteral("A value is expected before '%1'").arg(token.text));
        }

        Node reference(const Token& token)
        {
            const QString& text = token.text;
            // ? marks a parameter and @ another formula. Whether the name exists is not checked
            // here; the context finds out at evaluation.
            if (text.startsWith(u'?') || text.startsWith(u'@')) {
                Node node = makeNode(
                    text.startsWith(u'?') ? NodeKind::Parameter : NodeKind::FormulaRef, token.position);
                node->name = text.mid(1).trimmed();
                if (node->name.isEmpty())
                    syntaxError(
                        token.position, QStringLiteral("A name is expected after '%1'").arg(text.left(1)));
                return node;
            }
            // The first point separates table and field, so {Orders.Ship.Date} gives table Orders
            // and field Ship.Date. A point that is missing, first or last leaves one of the two
            // names empty and is refused.
            const int dot = text.indexOf(u'.');
            if (dot <= 0 || dot == text.size() - 1)
                syntaxError(token.position,
                    QStringLiteral("'{%1}' is not a field name of the form {table.field}").arg(text));
            Node node = makeNode(NodeKind::Field, token.position);
            node->name = text.left(dot).trimmed();
            node->member = text.mid(dot + 1).trimmed();
            return node;
        }

        Node name(const Token& token)
        {
            // Tested first, so true and false are literals even in front of a bracket.
            if (token.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                || token.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                Node node = makeNode(NodeKind::Literal, token.position);
                node->value
                    = Value::boolean(token.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
                return node;
            }
            // An opening bracket decides for a function before the special names are tried, so
            // PageNumber() is looked up as a function and refused.
            if (isSymbol("("))
                return call(token);
            if (const std::optional<QString> special = specialName(token.text)) {
                Node node = makeNode(NodeKind::Special, token.position);
                node->name = *special;
                return node;
            }
            syntaxError(token.position, QStringLiteral("The name '%1' is not recognized").arg(token.text));
        }

        Node call(const Token& token)
        {
            const FunctionInfo* function = findFunction(token.text);
            if (function == nullptr)
                syntaxError(
                    token.position, QStringLiteral("The function '%1' is not recognized").arg(token.text));
            expectSymbol("(");
            Node node = makeNode(NodeKind::Call, token.position);
            // Stores the spelling of the table, which evaluate looks up again and uses in its
            // messages.
            node->name = function->name;
            if (!isSymbol(")")) {
                adopt(*node, expression());
                while (isSymbol(",")) {
                    take();
                    adopt(*node, expression());
                }
            }
            expectSymbol(")");
            const int count = static_cast<int>(node->children.size());
            // The functions index their arguments relying on this check: Left("a") has one
            // argument where two are needed and is refused here, before it could read a[1].
            if (count < function->minArguments || count > function->maxArguments)
                syntaxError(token.position,
                    QStringLiteral("The function %1 takes %2 arguments, not %3")
                        .arg(function->name,
                            function->minArguments == function->maxArguments
                                ? QString::number(function->minArguments)
                                : QStringLiteral("%1 to %2")
                                      .arg(function->minArguments)
                                      .arg(function->maxArguments))
                        .arg(count));
            return node;
        }

        std::vector<Token> tokens_;
        std::size_t index_ = 0;
        // The number of Nesting guards alive now; it is back at 0 after a successful parse.
        int nesting_ = 0;
        // Levels below each node built so far; a leaf is absent (0).
        std::unordered_map<const FormulaNode*, int> heights_;
    };

}

// The Lexer refers to text only within this expression, so nothing in the tree points back to it.
// Since the tokens are complete before parsing starts, a bad character late in the text is
// reported ahead of an earlier grammar error.
FormulaTree parseFormula(const QString& text) { return Parser(Lexer(text).tokens()).parse(); }

}
