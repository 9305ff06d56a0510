/*
 * Checks how a line of an import file is split into fields and how a whole file is read into
 * lines. The splitter reports an unclosed quote by returning no value, while the file reader
 * throws EImportRefused.
 */
#include "host/import/ImportLine.h"

#include <gtest/gtest.h>

#include "tests/host/ImportTestFiles.h"

namespace {

// Makes a result comparable as one text: quoted fields stand in square brackets, so "12" shows as
// [12] and a bare 12 stays bare.
QString show(const std::optional<std::vector<ImportLineField>>& fields)
{
    if (!fields)
        return QStringLiteral("(unclosed)");
    QStringList parts;
    for (const ImportLineField& f : *fields)
        parts << (f.quoted ? u'[' + f.text + u']' : f.text);
    return parts.join(u'|');
}

TEST(ImportLineTest, SplitsBareAndQuotedFields)
{
    // A quote ends its field only when a comma or the end of the line follows, which is why the
    // quotes around hi stay in the text. A comma at the end of the line adds one more empty field.
    const struct {
        const char* line;
        const char* fields;
    } cases[] = {
        { "C,1001,2", "C|1001|2" },
        { "C,1001,", "C|1001|" },
        { "CI,\"12\",3,", "CI|[12]|3|" },
        { "CI,\"a, b\",x", "CI|[a, b]|x" }, // a comma inside quotes
        { "CI,\"say \"hi\" now\",x", "CI|[say \"hi\" now]|x" }, // an inner quote not before a comma
        { "GL,,,\"\"", "GL|||[]" },
        { "  12  ,x", "  12  |x" }, // blanks kept: keys are right-justified
        { "CI,\"open,x", "(unclosed)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(splitImportLine(QString::fromUtf8(c.line))), QString::fromUtf8(c.fields)) << c.line;
}

TEST(ImportLineTest, FileLines)
{
    const QString path = importtest::writeFile(
        QStringLiteral("a.txt"), { QStringLiteral("A,1,"), QStringLiteral("B,2,"), QString(), QString() });
    // Empty lines at the end of a file are dropped, however many there are.
    EXPECT_EQ(readImportLines(path), (QStringList { QStringLiteral("A,1,"), QStringLiteral("B,2,") }));

    const QString gap = importtest::writeFile(
        QStringLiteral("b.txt"), { QStringLiteral("A,1,"), QString(), QStringLiteral("B,2,") });
    // An empty line between records is refused, and so is a file that does not exist.
    EXPECT_THROW(readImportLines(gap), EImportRefused);
    EXPECT_THROW(readImportLines(gap + QStringLiteral(".missing")), EImportRefused);

    const QString binary = testsupport::freshDir() + QStringLiteral("/c.txt");
    // Written directly, because importtest::writeFile encodes its text as UTF-8 and could not
    // produce these bytes, which are invalid there.
    QFile file(binary);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray("A,\xff\xfe,\r\n"));
    // Closing flushes the bytes to disk before the reader opens the file.
    file.close();
    EXPECT_THROW(readImportLines(binary), EImportRefused);
}

}
