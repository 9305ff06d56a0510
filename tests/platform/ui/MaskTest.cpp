/*
 * Checks two kinds of input pattern. EditMask turns a stored value into a display text with
 * literals and reads it back, and it also supplies the input mask for a QLineEdit. PictureMask
 * compares a text with a picture and reports no match, a partial one or a complete one, which
 * PictureValidator passes to Qt as Invalid, Intermediate or Acceptable. The conversions are
 * checked in both directions where a value has to survive being displayed.
 */
#include "platform/db/EditMask.h"
#include "platform/ui/PictureMask.h"

#include <QLineEdit>

#include <gtest/gtest.h>

TEST(EditMask, HostCodeMasksShowLiteralsAndStoreOnlyTheCode)
{
    // Semicolons split the mask into the pattern, a flag for storing the literals (0 no, 1 yes)
    // and the blank character. A backslash makes the next character a literal.
    const EditMask job(QStringLiteral("AAA\\-AAA\\.AAAA;0;_"));
    EXPECT_FALSE(job.SavesLiterals());
    EXPECT_EQ(job.Blank(), QLatin1Char('_'));

    struct Case {
        QString value, display;
    };
    // Leading blanks are part of the value, trailing ones are not: "AB" is padded to the full
    // width for display and comes back as "AB".
    const std::vector<Case> cases = {
        { "ABC1234567", "ABC-123.4567" },
        { "   AB12345", "   -AB1.2345" }, // right-justified codes keep their place
        { "AB", "AB -   .    " },
        { "", "   -   .    " },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(job.Display(c.value), c.display) << c.value.toStdString();
        EXPECT_EQ(job.Value(c.display), c.value) << c.display.toStdString();
    }
    // The mask's blank character counts as an empty place, just as a space does.
    EXPECT_EQ(job.Value(QStringLiteral("AB_-___.____")), QStringLiteral("AB"));
    EXPECT_TRUE(job.IsComplete(QStringLiteral("ABC-123.4567")));
    // An empty place makes the text incomplete, and so does a character that the place does not
    // take, such as "#".
    EXPECT_FALSE(job.IsComplete(QStringLiteral("AB -123.4567")));
    EXPECT_FALSE(job.IsComplete(QStringLiteral("AB#-123.4567")));
    // In Qt's masks a lower-case x permits a character without requiring it, so places can stay
    // empty.
    EXPECT_EQ(job.QtInputMask(), QStringLiteral("xxx\\-xxx\\.xxxx;_"));

    const EditMask codes(QStringLiteral("AAAAAAAAAA;0;_"));
    EXPECT_EQ(codes.Display(QStringLiteral("  JOB12345")), QStringLiteral("  JOB12345"));

    const EditMask phone(QStringLiteral("!\\(999\\)000-0000;1;_"));
    EXPECT_TRUE(phone.SavesLiterals());
    EXPECT_EQ(phone.Value(phone.Display(QStringLiteral("(555)123-4567"))), QStringLiteral("(555)123-4567"));
    // Place 0 is the literal parenthesis, as the leading "!" takes no place; place 1 is the first
    // digit.
    EXPECT_FALSE(phone.Accepts(1, QLatin1Char('x')));
    EXPECT_TRUE(phone.Accepts(1, QLatin1Char('5')));

    EXPECT_EQ(EditMask(QStringLiteral(">LL<LL;0; ")).Display(QStringLiteral("abCD")), QStringLiteral("ABcd"));
    EXPECT_TRUE(EditMask().IsEmpty());
    EXPECT_EQ(EditMask().Display(QStringLiteral("free text")), QStringLiteral("free text"));
}

// A code typed freely is read through the mask only when it has the mask's
// shape; otherwise it is the code as typed, for the field's rules.
TEST(EditMask, TypedTextIsReadThroughTheMaskOnlyInItsShape)
{
    // The shape is six places, a dash and four places. "    24-1002" has its dash at index 6 and
    // loses it, while "24-1002" has it at index 2 and is kept as typed, apart from outer blanks.
    const EditMask job(QStringLiteral("AAAAAA\\-AAAA;0;_"));
    const std::pair<QString, QString> cases[] = {
        { "    24-1002", "    241002" },
        { "24-1002", "24-1002" },
        { " 24-1002 ", "24-1002" },
        { "      -    ", "" },
        { "2412345-100", "2412345-100" },
    };
    for (const auto& [typed, value] : cases)
        EXPECT_EQ(job.TypedValue(typed), value) << typed.toStdString();
    // Without a mask even the outer blanks stay.
    EXPECT_EQ(EditMask().TypedValue(QStringLiteral(" free ")), QStringLiteral(" free "));
}

TEST(EditMask, QtLineEditKeepsBlanksInTheirPlaces)
{
    const EditMask job(QStringLiteral("AAA\\-AAA\\.AAAA;0;_"));
    QLineEdit edit;
    edit.setInputMask(job.QtInputMask());
    edit.setText(job.Display(QStringLiteral("   AB12345")));
    // displayText() has a character for every place, whereas text() leaves the blanks out and
    // would shift a right-justified code to the left.
    EXPECT_EQ(job.Value(edit.displayText()), QStringLiteral("   AB12345"));
    edit.setText(job.Display(QStringLiteral("AB")));
    EXPECT_EQ(job.Value(edit.displayText()), QStringLiteral("AB"));
}

TEST(PictureMask, NumericAndCodePictures)
{
    using M = PictureMask::Match;
    struct Case {
        const char* picture;
        const char* text;
        M expected;
    };
    // Brackets mark an optional part, "*11" up to eleven of the optional digits after it, and a
    // bare "*" any number. The first picture thus takes eleven digits and four decimals:
    // "123456789012" has twelve digits and "1.23456" five decimals, so neither matches.
    const std::vector<Case> cases = {
        { "[-]*11[#][.[#][#][#][#]]", "12345678901.1234", M::Complete },
        { "[-]*11[#][.[#][#][#][#]]", "-3", M::Complete },
        { "[-]*11[#][.[#][#][#][#]]", "", M::Complete },
        { "[-]*11[#][.[#][#][#][#]]", "-", M::Complete },
        { "[-]*11[#][.[#][#][#][#]]", "1.23456", M::None },
        { "[-]*11[#][.[#][#][#][#]]", "123456789012", M::None },
        { "[-]*11[#][.[#][#][#][#]]", "1a", M::None },
        { "[#][#][#][#][#][#][#][#][.][#][#][#][#]", "12345678.1234", M::Complete },
        { "[#][#][#][#][#][#][#][#][.][#][#][#][#]", "1234567890123", M::None },
        { "*10[#]", "0123456789", M::Complete },
        { "*10[#][.]*2[#]", "12.34", M::Complete },
        { "*10[#][.]*2[#]", "12.345", M::None },
        { "[*#][*?][*#][*?]", "12AB34CD", M::Complete },
        { "[*#][*?][*#][*?]", "12AB34CD56", M::None },
        { "###-##", "123-4", M::Partial },
        { "###-##", "123-45", M::Complete },
        { "{Y,N}", "N", M::Complete },
        { "{Yes,No}", "Ye", M::Partial },
        { "{Yes,No}", "yes", M::Complete }, // literal letters in any case
        { "*@", "any thing", M::Complete },
        { ";#*#", "#12", M::Complete },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureMask(QString::fromLatin1(c.picture)).Check(QString::fromLatin1(c.text)), c.expected)
            << c.picture << " / " << c.text;

    EXPECT_EQ(PictureMask(QStringLiteral("&&-##")).Fixup(QStringLiteral("ab-12")), QStringLiteral("AB-12"));
    EXPECT_FALSE(PictureMask(QStringLiteral("[##")).IsValid());
    // A picture with an unclosed bracket is invalid and then restricts nothing: any text counts as
    // complete.
    EXPECT_EQ(PictureMask(QStringLiteral("[##")).Check(QStringLiteral("anything")), M::Complete);
}

TEST(PictureMask, ValidatorLetsTheUserTypeOnThroughPartialFits)
{
    PictureValidator validator(QStringLiteral("###-##"));
    int position = 0;
    QString text = QStringLiteral("12");
    EXPECT_EQ(validator.validate(text, position), QValidator::Intermediate);
    text = QStringLiteral("123-45");
    EXPECT_EQ(validator.validate(text, position), QValidator::Acceptable);
    // "12" could still grow into a match, but no continuation can repair a letter in a digit's
    // place.
    text = QStringLiteral("12a");
    EXPECT_EQ(validator.validate(text, position), QValidator::Invalid);
}
