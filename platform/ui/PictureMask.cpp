/*
 * Turns a picture into one regular expression and tests and corrects texts with it. PictureMask
 * compiles the picture once, in its constructor; Check then sorts a text into complete, partial or
 * no match, and Fixup upper-cases the captured places of a complete one. PictureValidator passes
 * both on to an edit. An empty or unparsable picture skips the expression, so that text is
 * accepted unchanged.
 */
#include "platform/ui/PictureMask.h"

#include <optional>

#include <QStringList>

namespace {

// A recursive-descent translation of a picture into a regular expression.
// Upper-casing places become capture groups so Fixup can find them.
class PictureCompiler final {
public:
    // Keeps a reference, so the picture must outlive the compiler.
    explicit PictureCompiler(const QString& picture)
        : picture_(picture)
    {
    }

    // The expression, or nothing when the picture does not parse.
    std::optional<QString> compile()
    {
        // Nothing stops the outermost sequence but the end of the picture or a failure, so a stray
        // "]", "}" or "," reaches item and fails there.
        const QString result = sequence(QString());
        if (failed_ || position_ != picture_.size())
            return std::nullopt;
        return result;
    }

private:
    // Items until one of the stop characters (not consumed).
    QString sequence(const QString& stops)
    {
        QString out;
        while (!failed_ && position_ < picture_.size() && !stops.contains(picture_.at(position_)))
            out += item();
        return out;
    }

    // Translates one item and moves position_ past it. The caller must have checked that a
    // character is left.
    QString item()
    {
        const QChar c = picture_.at(position_++);
        // A character outside Latin-1 becomes 0 here and so ends up in the default branch, as a
        // literal.
        switch (c.toLatin1()) {
        case '#':
            return QStringLiteral("[0-9]");
        case '?':
            return QStringLiteral("\\p{L}");
        case '&':
            return QStringLiteral("(\\p{L})");
        case '@':
            return QStringLiteral(".");
        case '!':
            return QStringLiteral("(.)");
        case ';':
            return position_ < picture_.size() ? literal(picture_.at(position_++)) : fail();
        case '*':
            return repetition();
        case '[': {
            const QString inner = sequence(QStringLiteral("]"));
            if (!expect(QLatin1Char(']')))
                return fail();
            // The group must not capture: Fixup upper-cases what the capture groups hold, and a
            // plain "(" would add the whole optional part to them.
            return QStringLiteral("(?:") + inner + QStringLiteral(")?");
        }
        // "{AB,C}" becomes "(?:[aA][bB]|[cC])". A comma separates only directly inside the braces;
        // within a nested "[..]" it must be written ";,".
        case '{': {
            QStringList alternatives { sequence(QStringLiteral(",}")) };
            while (!failed_ && position_ < picture_.size() && picture_.at(position_) == QLatin1Char(',')) {
                ++position_;
                alternatives << sequence(QStringLiteral(",}"));
            }
            if (!expect(QLatin1Char('}')))
                return fail();
            return QStringLiteral("(?:") + alternatives.join(QLatin1Char('|')) + QLatin1Char(')');
        }
        case ']':
        case '}':
        case ',':
            return fail();
        default:
            return literal(c);
        }
    }

    // Reads the count and the one item after it: "*3#" gives "(?:[0-9]){3}", "*#" gives
    // "(?:[0-9])*". Digits after the star always belong to the count, so "*35" fails for want of
    // an item, while "*3;5" means three fives.
    QString repetition()
    {
        QString count;
        while (position_ < picture_.size() && picture_.at(position_).isDigit())
            count += picture_.at(position_++);
        if (position_ >= picture_.size())
            return fail();
        const QString repeated = QStringLiteral("(?:") + item() + QLatin1Char(')');
        if (count.isEmpty())
            return repeated + QLatin1Char('*');
        return repeated + QLatin1Char('{') + count + QLatin1Char('}');
    }

    static QString literal(QChar c)
    {
        if (c.isLetter())
            return QStringLiteral("[") + c.toLower() + c.toUpper() + QLatin1Char(']');
        return QRegularExpression::escape(QString(c));
    }

    bool expect(QChar c)
    {
        if (position_ < picture_.size() && picture_.at(position_) == c) {
            ++position_;
            return true;
        }
        return false;
    }

    // Sets the flag that ends the loops of sequence; whatever string the callers still build is
    // dropped by compile.
    QString fail()
    {
        failed_ = true;
        return QString();
    }

    const QString& picture_;
    qsizetype position_ = 0;
    bool failed_ = false;
};

}

PictureMask::PictureMask(const QString& picture)
    : picture_(picture)
{
    if (picture.isEmpty())
        return;
    const std::optional<QString> pattern = PictureCompiler(picture).compile();
    valid_ = pattern.has_value();
    // The anchors make the picture cover the whole text; without them "#" would accept "a1b" for
    // the digit inside it.
    if (valid_)
        expression_ = QRegularExpression(QRegularExpression::anchoredPattern(*pattern));
}

PictureMask::Match PictureMask::Check(const QString& text) const
{
    if (IsEmpty() || !valid_)
        return Match::Complete;
    // A complete match wins over a partial one. For the picture "##-##", "12-34" is Complete, "12"
    // Partial and "1a" None.
    const QRegularExpressionMatch match
        = expression_.match(text, 0, QRegularExpression::PartialPreferCompleteMatch);
    if (match.hasMatch())
        return Match::Complete;
    return match.hasPartialMatch() ? Match::Partial : Match::None;
}

QString PictureMask::Fixup(const QString& text) const
{
    if (IsEmpty() || !valid_)
        return text;
    // An ordinary match this time, so a text still being typed comes back unchanged. With the
    // picture "&##", "a12" becomes "A12".
    const QRegularExpressionMatch match = expression_.match(text);
    if (!match.hasMatch())
        return text;
    QString result = text;
    for (int group = 1; group <= expression_.captureCount(); ++group)
        if (match.capturedStart(group) >= 0)
            result.replace(
                match.capturedStart(group), match.capturedLength(group), match.captured(group).toUpper());
    return result;
}

PictureValidator::PictureValidator(const QString& picture, QObject* parent)
    : QValidator(parent)
    , picture_(picture)
{
}

QValidator::State PictureValidator::validate(QString& input, int& position) const
{
    Q_UNUSED(position);
    switch (picture_.Check(input)) {
    case PictureMask::Match::Complete:
        // The edit's text is rewritten in place as soon as it fits, so upper-casing shows while
        // typing.
        input = picture_.Fixup(input);
        return Acceptable;
    case PictureMask::Match::Partial:
        return Intermediate;
    case PictureMask::Match::None:
        break;
    }
    return Invalid;
}

void PictureValidator::fixup(QString& input) const { input = picture_.Fixup(input); }
