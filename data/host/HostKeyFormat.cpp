/*
 * Brings typed codes into the form the host's files are searched by. Codes with segments go
 * through codeKey, which strips, optionally upper-cases and pads them; the others are padded only
 * when they are numbers. Widths are fixed, but case rules and the prefix width come from the
 * global HostCodeFormat, which must be filled before these are called.
 */
#include "data/host/HostKeyFormat.h"

#include "data/Uutils.h"
#include "data/host/KQGlobals.h"

namespace {

bool isBlankCode(const QString& text) { return text.trimmed().isEmpty(); }

// Separators are dropped before padding, so "24-1002" and "241002" give the same key. Blank input
// gives an empty text, not a key of blanks.
QString codeKey(const QString& text, bool upper, int width)
{
    if (isBlankCode(text))
        return {};
    const QString kept = LettersAndDigits(text);
    return RightJustify(upper ? kept.toUpper() : kept, width);
}

// Digit codes are keys of fixed width; anything else is kept as typed.
QString wholeNumberKey(const QString& text, int width)
{
    // Text that is not a whole number comes back untouched, outer blanks included.
    if (isBlankCode(text) || !IsWholeNumber(text))
        return text;
    return RightJustify(text.trimmed(), width);
}

} // namespace

QString RightJustify(const QString& text, int width)
{
    if (width <= 0)
        return {};
    // Padding by the full width first means one cut serves all lengths: "42" to width 5 gets three
    // blanks, while "12345" to width 3 keeps only "345".
    const QString padded = QString(width, QLatin1Char(' ')) + text;
    return padded.right(width);
}

QString LettersAndDigits(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Only ASCII letters and digits pass; accented letters are dropped as well as punctuation.
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            kept += c;
    }
    return kept;
}

QString FormatGLAccount(const QString& account) { return codeKey(account, false, GLAccountKeyWidth); }

QString FormatGLBase(const QString& base)
{
    // Unlike the other formatters, a blank base gives a full-width key of blanks.
    if (isBlankCode(base))
        return QString(GLBaseKeyWidth, QLatin1Char(' '));
    return RightJustify(LettersAndDigits(base), GLBaseKeyWidth);
}

QString FormatGLPrefix(const QString& prefix)
{
    const CodeSegmentFormat& gl = HostCodeFormat.glAccount;
    // The deepest level in use sets the width; with none it is 0 and RightJustify returns an empty
    // text.
    const int width = gl.length(3) > 0 ? 22 : gl.length(2) > 0 ? 20 : gl.length(1) > 0 ? 10 : 0;
    return RightJustify(prefix, width);
}

QString FormatJob(const QString& job) { return codeKey(job, HostCodeFormat.jobUpper, JobKeyWidth); }

QString FormatCostCode(const QString& costCode)
{
    return codeKey(costCode, HostCodeFormat.costCodeUpper, CostCodeKeyWidth);
}

QString FormatEquipment(const QString& equipment)
{
    return codeKey(equipment, HostCodeFormat.equipmentUpper, EquipmentKeyWidth);
}

QString FormatEquipCostCode(const QString& eqCostCode)
{
    return codeKey(eqCostCode, HostCodeFormat.eqCostCodeUpper, EqCostCodeKeyWidth);
}

QString FormatExtra(const QString& extra)
{
    if (isBlankCode(extra))
        return {};
    // Numbers are trimmed before padding, whereas other extras keep their blanks as typed.
    if (IsWholeNumber(extra))
        return RightJustify(extra.trimmed(), 10);
    return HostCodeFormat.extraUpper ? extra.toUpper() : extra;
}

QString FormatCategory(const QString& category)
{
    if (isBlankCode(category))
        return category;
    if (IsNumeric(category))
        return RightJustify(category.trimmed(), 3);
    return HostCodeFormat.categoryUpper ? category.toUpper() : category;
}

QString FormatVendor(const QString& vendor)
{
    if (isBlankCode(vendor))
        return {};
    if (IsWholeNumber(vendor))
        return RightJustify(vendor.trimmed(), 10);
    return vendor.trimmed();
}

QString FormatTaxGroup(const QString& taxGroup) { return wholeNumberKey(taxGroup, 6); }

QString RightJustifyCode15(const QString& code) { return wholeNumberKey(code, 15); }

QString RightJustifyCode12(const QString& code) { return wholeNumberKey(code, 12); }

QString RightJustifyCode5(const QString& code) { return wholeNumberKey(code, 5); }
