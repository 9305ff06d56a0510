#include "platform/core/ShownNames.h"

#include <gtest/gtest.h>

namespace {

// A name chosen by whoever can write a shared folder never breaks a line of
// a message or a log, nor sends a terminal an escape sequence; an ordinary
// name is shown as it is, and a name shown once is shown the same again.
TEST(ShownNames, ControlCharactersAndStrayBytesAreEscaped)
{
    struct Case {
        const char* what;
        QByteArray name;
        QString shown;
    };
    const std::vector<Case> cases = {
        { "ordinary", "PO.ini", QStringLiteral("PO.ini") },
        { "accented", "Caf\xc3\xa9 \xe2\x82\xac.txt", QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac.txt") },
        { "a line break and a fake log line", "x\r\n12/01/2026 Upgrade finished",
            QStringLiteral("x\\x0d\\x0a12/01/2026 Upgrade finished") },
        { "a terminal escape", "\x1b[2Jhi\x7f", QStringLiteral("\\x1b[2Jhi\\x7f") },
        { "a one-byte terminal escape (C1)",
            "\xc2\x9b"
            "31m",
            QStringLiteral("\\x9b31m") },
        { "a line separator",
            "a\xe2\x80\xa8"
            "b",
            QStringLiteral("a\\u2028b") },
        { "bytes that are no UTF-8", "bad\xff\xfe.txt", QStringLiteral("bad\\xff\\xfe.txt") },
        { "an overlong slash",
            "a\xc0\xaf"
            "b",
            QStringLiteral("a\\xc0\\xafb") },
        { "a cut-off sequence at the end", "end\xe2\x82", QStringLiteral("end\\xe2\\x82") },
        { "an encoded surrogate", "\xed\xa0\x80", QStringLiteral("\\xed\\xa0\\x80") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShownName(c.name), c.shown);
        EXPECT_EQ(ShownName(c.shown), c.shown);
        if (QString::fromUtf8(c.name).toUtf8() == c.name) {
            EXPECT_EQ(ShownName(QString::fromUtf8(c.name)), c.shown);
        }
    }
}

}
