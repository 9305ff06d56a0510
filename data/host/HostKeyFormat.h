#pragma once
// The host key formatters. Every code the system looks up in, writes to, or
// keeps from a host file passes through one of these first: jobs, cost codes,
// equipment codes, equipment cost codes and GL accounts are always reduced to
// letters and digits and right-justified; vendors, extras, categories, tax
// groups and order numbers only when they are made of digits. The upper-case
// flags and GL prefix lengths come from the global HostCodeFormat that the host
// bridge fills. Blank means empty after trimming; whole numbers and numeric
// texts are those of IsWholeNumber and IsNumeric (data/Uutils.h).

#include <QString>

// The last width characters of width blanks followed by text.
QString RightJustify(const QString& text, int width);
// text without every character but 0-9, A-Z and a-z.
QString LettersAndDigits(const QString& text);
// Letters and digits, right-justified to 25; blank: empty.
QString FormatGLAccount(const QString& account);
// Letters and digits, right-justified to 10; blank: ten blanks.
QString FormatGLBase(const QString& base);
// Right-justified, unfiltered, to the width of the deepest prefix level in use
// (C 22, B 20, A 10); empty when no level is in use.
QString FormatGLPrefix(const QString& prefix);
// Letters and digits, upper-cased when the host's format says so,
// right-justified (job 10, cost code 12, equipment 10, equipment cost code
// 12); blank: empty.
QString FormatJob(const QString& job);
QString FormatCostCode(const QString& costCode);
QString FormatEquipment(const QString& equipment);
QString FormatEquipCostCode(const QString& eqCostCode);
// A whole number right-justified to 10; otherwise upper-cased when the extra
// format is upper case; blank: empty.
QString FormatExtra(const QString& extra);
// A numeric text right-justified to 3; otherwise upper-cased when the category
// format is upper case; blank: unchanged.
QString FormatCategory(const QString& category);
// A whole number right-justified to 10; otherwise trimmed; blank: empty.
QString FormatVendor(const QString& vendor);
// A whole number right-justified to 6; otherwise unchanged; blank: unchanged.
QString FormatTaxGroup(const QString& taxGroup);
// A whole number right-justified to 15 (host AP invoice numbers), 12 (order
// numbers as commitment keys) or 5 (change-order numbers); otherwise
// unchanged; blank: unchanged.
QString RightJustifyCode15(const QString& code);
QString RightJustifyCode12(const QString& code);
QString RightJustifyCode5(const QString& code);
