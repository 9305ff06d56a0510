/*
 * Turns C++ source text into a list of class definitions with their namespaces and lines, then
 * groups such lists from several files to find names defined more than once. Lexer makes one
 * forward pass and hands Reader a flat token vector. Reader walks that vector with a stack of open
 * braces, and the kinds on the stack decide whether a class head counts and which namespace it is
 * given. Line numbers come from one running counter in Lexer, so the code that skips over text has
 * to keep it in step with the newlines it passes.
 */
#include "tests/names/ClassNameScan.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

namespace classnames {
namespace {

// The line is 1-based and belongs to the token's first character. The identifier flag is also true
// for keywords such as class or inline, so Reader tells those apart by their text.
struct Token {
    std::string text;
    int line = 0;
    bool identifier = false;
};

// The cast matters because passing a negative char to the ctype functions is undefined, and bytes
// above 127 are negative where char is signed.
bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The tokens that matter for scopes and class heads: identifiers, "::" and
// single punctuation characters. A string or character literal becomes one
// token "\"" so that `extern "C" {` is still seen.
class Lexer {
public:
    // Keeps a view, not a copy, so the source text must outlive the Lexer.
    explicit Lexer(std::string_view s) : s_(s) { }

    // Uses up the input: i_ stays at the end, so a second call returns an empty vector. Each
    // branch moves i_ forward and restarts the loop, and the order counts: comments and literals
    // go before the single-character case, or a brace inside them would reach Reader as a scope.
    std::vector<Token> tokens()
    {
        std::vector<Token> out;
        bool lineStart = true;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
                lineStart = true;
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i_;
                continue;
            }
            // Leading blanks leave lineStart set, so an indented directive is recognised too.
            // Dropping directives keeps the braces of a macro body out of the scope count.
            if (c == '#' && lineStart) {
                skipDirective();
                continue;
            }
            lineStart = false;
            if (c == '/' && peek(1) == '/') {
                while (i_ < s_.size() && s_[i_] != '\n')
                    ++i_;
                continue;
            }
            if (c == '/' && peek(1) == '*') {
                skipBlockComment();
                continue;
            }
            if (c == '"') {
                out.push_back({ "\"", line_, false });
                skipQuoted('"');
                continue;
            }
            if (c == '\'') {
                out.push_back({ "\"", line_, false });
                skipQuoted('\'');
                continue;
            }
            // Numbers give no token. They are consumed whole so that the quote in 1'000 is not
            // taken for the start of a character literal.
            if (std::isdigit(static_cast<unsigned char>(c))) {
                skipNumber();
                continue;
            }
            if (identStart(c)) {
                const int line = line_;
                const size_t start = i_;
                while (i_ < s_.size() && identChar(s_[i_]))
                    ++i_;
                const std::string_view word = s_.substr(start, i_ - start);
                // A word touching a quote may be a literal's prefix, as in u8"x" or LR"(x)". The
                // prefix and literal then become one token. Any other word stays an identifier,
                // and the quote is handled on the next turn.
                if (i_ < s_.size() && (s_[i_] == '"' || s_[i_] == '\'') && isLiteralPrefix(word)) {
                    out.push_back({ "\"", line, false });
                    if (word.back() == 'R' && s_[i_] == '"')
                        skipRawString();
                    else
                        skipQuoted(s_[i_]);
                    continue;
                }
                out.push_back({ std::string(word), line, true });
                continue;
            }
            if (c == ':' && peek(1) == ':') {
                // Kept as one token so that classHead can tell a qualified name from the single
                // colon that starts a base list.
                out.push_back({ "::", line_, false });
                i_ += 2;
                continue;
            }
            out.push_back({ std::string(1, c), line_, false });
            ++i_;
        }
        return out;
    }

private:
    char peek(size_t ahead) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }

    static bool isLiteralPrefix(std::string_view w)
    {
        return w == "R" || w == "u8R" || w == "uR" || w == "UR" || w == "LR" || w == "u8" || w == "u" || w == "U"
            || w == "L";
    }

    void countLine(char c)
    {
        if (c == '\n')
            ++line_;
    }

    // A directive runs to the end of its line, on over lines ended by a backslash.
    void skipDirective()
    {
        // Stops on the newline without consuming it, so tokens() counts it and sets lineStart
        // again.
        while (i_ < s_.size() && s_[i_] != '\n') {
            if (s_[i_] == '\\' && peek(1) == '\n') {
                ++line_;
                i_ += 2;
                continue;
            }
            // A block comment opened on a directive line may end lines later, and its remaining
            // text must not be read as code.
            if (s_[i_] == '/' && peek(1) == '*') {
                skipBlockComment();
                continue;
            }
            ++i_;
        }
    }

    void skipBlockComment()
    {
        i_ += 2;
        while (i_ < s_.size() && !(s_[i_] == '*' && peek(1) == '/'))
            countLine(s_[i_++]);
        // The clamp keeps i_ within the text when the comment is never closed.
        i_ = std::min(i_ + 2, s_.size());
    }

    void skipQuoted(char quote)
    {
        ++i_;
        while (i_ < s_.size() && s_[i_] != quote && s_[i_] != '\n') {
            // Steps over the escaped character as well, so the \" in "a\"b" does not end the
            // literal.
            if (s_[i_] == '\\')
                ++i_;
            ++i_;
        }
        ++i_;
    }

    // R"delim( ... )delim"
    void skipRawString()
    {
        const size_t open = s_.find('(', i_);
        if (open == std::string_view::npos) {
            i_ = s_.size();
            return;
        }
        // On entry i_ is at the opening quote. For R"ab(x)ab" the text between quote and
        // parenthesis is ab, so the terminator is )ab" and a plain )" in the body does not end the
        // string.
        const std::string close = ")" + std::string(s_.substr(i_ + 1, open - i_ - 1)) + "\"";
        const size_t end = s_.find(close, open);
        const size_t stop = end == std::string_view::npos ? s_.size() : end + close.size();
        for (; i_ < stop; ++i_)
            countLine(s_[i_]);
    }

    // Digits, letters, '.', digit separators (1'000) and signed exponents.
    void skipNumber()
    {
        while (i_ < s_.size()) {
            const char c = s_[i_];
            // A sign belongs to the number just after an exponent letter: 1e+5 and 0x1p+3 are each
            // consumed whole, while 0x1E+2 stops before the plus.
            if ((c == '+' || c == '-') && i_ > 0 && std::string_view("eEpP").find(s_[i_ - 1]) != std::string_view::npos
                && !(std::toupper(static_cast<unsigned char>(s_[i_ - 1])) == 'E' && isHexNumberBefore()))
                ++i_;
            else if (identChar(c) || c == '.' || (c == '\'' && identChar(peek(1))))
                ++i_;
            else
                break;
        }
    }

    // In 0x1E+2 the E is a digit and + an operator.
    bool isHexNumberBefore() const
    {
        // Walks back to the number's first character. For 0x1E+2, with i_ at the plus, b ends on
        // the 0 four characters earlier and the x after it gives true; for 1e+5 it ends on the 1
        // and gives false.
        size_t b = i_;
        while (b > 0 && (identChar(s_[b - 1]) || s_[b - 1] == '\'' || s_[b - 1] == '.'))
            --b;
        return i_ - b > 1 && s_[b] == '0' && (s_[b + 1] == 'x' || s_[b + 1] == 'X');
    }

    std::string_view s_;
    size_t i_ = 0;
    int line_ = 1;
};

// Linkage is an extern "C" block, which adds no name yet still allows classes to be counted. Other
// stands for any remaining brace: class and function bodies, enums, initialisers.
enum class ScopeKind { Namespace, Anonymous, Linkage, Other };

struct Scope {
    ScopeKind kind;
    std::string name;
};

class Reader {
public:
    explicit Reader(std::vector<Token> tokens) : t_(std::move(tokens)) { }

    // Each opening brace pushes one scope and each closing brace pops one. In namespace a::b {
    // class API X final : Y { struct Z { }; }; } the namespace pushes a::b, X is reported there,
    // its body pushes Other, and Z is therefore passed over.
    std::vector<DefinedClass> read()
    {
        std::vector<DefinedClass> out;
        for (size_t i = 0; i < t_.size(); ++i) {
            const std::string& w = t_[i].text;
            if (w == "namespace") {
                i = openNamespace(i);
            } else if (w == "extern" && is(i + 1, "\"") && is(i + 2, "{")) {
                scopes_.push_back({ ScopeKind::Linkage, {} });
                // Moves past the brace just accounted for; otherwise it would be pushed again as
                // Other and hide the classes inside.
                i += 2;
            } else if ((w == "class" || w == "struct" || w == "union") && atNamespaceLevel()
                && !(i > 0 && (t_[i - 1].text == "enum" || t_[i - 1].text == "friend"))) {
                if (std::optional<DefinedClass> d = classHead(i))
                    out.push_back(std::move(*d));
            } else if (w == "{") {
                scopes_.push_back({ ScopeKind::Other, {} });
            } else if (w == "}" && !scopes_.empty()) {
                scopes_.pop_back();
            }
        }
        return out;
    }

private:
    bool is(size_t i, std::string_view text) const { return i < t_.size() && t_[i].text == text; }
    bool identifierAt(size_t i) const { return i < t_.size() && t_[i].identifier; }

    bool atNamespaceLevel() const
    {
        // An empty stack also passes, which is how classes in the global namespace are accepted.
        // One Anonymous or Other scope at any depth is enough to refuse.
        return std::all_of(scopes_.begin(), scopes_.end(),
            [](const Scope& s) { return s.kind == ScopeKind::Namespace || s.kind == ScopeKind::Linkage; });
    }

    std::string scopeName() const
    {
        std::string name;
        for (const Scope& s : scopes_) {
            if (s.kind != ScopeKind::Namespace)
                continue;
            if (!name.empty())
                name += "::";
            name += s.name;
        }
        return name;
    }

    // namespace a::inline b { ... }, namespace { ... }; an alias or a
    // using-directive opens nothing. Returns the last token read.
    size_t openNamespace(size_t i)
    {
        // A nested name such as a::b becomes a single scope, because one closing brace ends it.
        std::string name;
        size_t j = i + 1;
        for (; j < t_.size(); ++j) {
            if (is(j, "::") || is(j, "inline"))
                continue;
            if (!identifierAt(j))
                break;
            if (!name.empty())
                name += "::";
            name += t_[j].text;
        }
        // Without a brace the index is returned unchanged, so read() goes on with the token after
        // the keyword and nothing is pushed.
        if (!is(j, "{"))
            return i;
        scopes_.push_back({ name.empty() ? ScopeKind::Anonymous : ScopeKind::Namespace, name });
        return j;
    }

    // Skips a balanced (...) starting at i; returns the index after it.
    size_t skipParens(size_t i) const
    {
        int depth = 0;
        for (; i < t_.size(); ++i) {
            if (is(i, "("))
                ++depth;
            else if (is(i, ")") && --depth == 0)
                return i + 1;
        }
        // With unbalanced parentheses this is the token count, which the bounds checks in is() and
        // identifierAt() tolerate.
        return i;
    }

    // class [[attr]] alignas(8) MACRO Name final : bases {  -> a definition of Name.
    // The body's brace is left for read() to open.
    std::optional<DefinedClass> classHead(size_t i) const
    {
        size_t j = i + 1;
        for (;;) {
            if (is(j, "[") && is(j + 1, "[")) {
                while (j < t_.size() && !(is(j, "]") && is(j + 1, "]")))
                    ++j;
                j += 2;
            } else if ((is(j, "alignas") || is(j, "__attribute__") || is(j, "__declspec")) && is(j + 1, "(")) {
                // Goes through the nesting, so alignas(sizeof(int)) is skipped up to its outer
                // parenthesis.
                j = skipParens(j + 1);
            } else if (identifierAt(j) && identifierAt(j + 1) && !is(j + 1, "final")) {
                ++j; // an export or attribute macro before the name
            } else {
                break;
            }
        }
        if (!identifierAt(j))
            return std::nullopt; // an unnamed class
        const Token& name = t_[j];
        ++j;
        if (is(j, "::") || is(j, "<"))
            return std::nullopt; // a member defined outside its class, or a specialisation
        if (is(j, "final"))
            ++j;
        if (is(j, ":")) {
            // A base list may hold template arguments and qualified names; none of it is needed,
            // so the scan runs to the body's brace, or to a semicolon if there is no body.
            while (j < t_.size() && !is(j, "{") && !is(j, ";"))
                ++j;
        }
        // Also turns away template parameters, as in template <class T>, and functions returning
        // struct Foo, where the token after the name is not a brace.
        if (!is(j, "{"))
            return std::nullopt;
        return DefinedClass { scopeName(), name.text, name.line };
    }

    std::vector<Token> t_;
    std::vector<Scope> scopes_;
};

} // namespace

std::vector<DefinedClass> scanDefinedClasses(std::string_view source)
{
    // Tokens and results own their strings, so the source need only live for the duration of this
    // call.
    return Reader(Lexer(source).tokens()).read();
}

std::vector<std::string> sharedClassNames(const std::vector<ClassSite>& sites)
{
    // The key puts scope before name, so the report lists the global namespace first and then goes
    // by namespace and name. Equal names in different namespaces stay apart.
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> places;
    for (const ClassSite& s : sites)
        places[{ s.defined.scope, s.defined.name }].push_back(s.file + ":" + std::to_string(s.defined.line));
    std::vector<std::string> shared;
    for (auto& [key, where] : places) {
        // Places are counted without removing duplicates, so a file listed twice in sites reports
        // its classes against themselves.
        if (where.size() < 2)
            continue;
        // Sorting makes the line independent of the order of sites. It compares text, so a.h:10
        // comes before a.h:9.
        std::sort(where.begin(), where.end());
        std::string text = key.second + " (" + (key.first.empty() ? "global namespace" : "namespace " + key.first) + "): ";
        for (size_t k = 0; k < where.size(); ++k)
            text += (k ? ", " : "") + where[k];
        shared.push_back(std::move(text));
    }
    return shared;
}

} // namespace classnames
