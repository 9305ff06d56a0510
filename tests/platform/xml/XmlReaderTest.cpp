/*
 * Drives the streaming XML reader over byte arrays and devices and checks both what it yields and
 * what it refuses. Small helpers read an input to its end and turn a thrown Exception into its
 * message, with an empty string meaning accepted, so tables of cases can compare texts. The
 * nesting and size limits are also checked through the document functions, and the streamed tests
 * add a limit on single items and errors raised by the source.
 */
#include "platform/xml/XmlReader.h"

#include <functional>
#include <memory>

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include "platform/xml/XmlDocument.h"

#include "platform/core/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

// Reads the whole input; returns the error message, "" when it was accepted.
QString readAll(const QByteArray& data)
{
    try {
        // Built inside the try, so a refusal during construction is reported like one during
        // reading.
        xml::XmlReader reader(data, QStringLiteral("input.xml"));
        while (!reader.atEnd())
            reader.readNext();
        return {};
    } catch (const Exception& error) {
        return error.message();
    }
}

// The label only marks failure output. expectedProblem is a fragment that the message must
// contain, next to the input's name.
struct RefusedCase {
    const char* label;
    const char* xml;
    const char* expectedProblem;
};

TEST(XmlReader, RefusesDtdsEntitiesAndMalformedInput)
{
    const RefusedCase cases[] = {
        { "external entity",
            "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>",
            "document type declarations are not accepted" },
        { "external DTD", "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"http://example.invalid/r.dtd\"><r/>",
            "document type declarations are not accepted" },
        { "entity expansion bomb",
            "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><r>&c;&c;&c;&c;</r>",
            "document type declarations are not accepted" },
        { "undeclared entity", "<r>&nbsp;</r>", "nbsp" },
        { "unclosed element", "<r><a></r>", "line 1" },
        { "truncated", "<r><a>text", "input.xml" },
    };
    for (const auto& c : cases) {
        const auto message = readAll(c.xml);
        EXPECT_TRUE(message.contains(QLatin1String("input.xml"))) << c.label << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.expectedProblem))) << c.label << ": " << message.toStdString();
    }
}

TEST(XmlReader, ExpandsPredefinedEntitiesAndCharacterReferences)
{
    // In the text, &#65; is decimal for A and &#x42; is hexadecimal for B, giving "<x> AB". The
    // words inside the nested i element are merged into the result instead of being an error.
    xml::XmlReader reader("<r a=\"1 &amp; 2\"><t>&lt;x&gt; &#65;&#x42; <i>in</i> out</t></r>", QStringLiteral("x"));
    ASSERT_TRUE(reader.readNextStartElement());
    EXPECT_EQ(reader.attribute(u"a"), QStringLiteral("1 & 2"));
    ASSERT_TRUE(reader.readNextStartElement());
    EXPECT_EQ(reader.readElementText(), QStringLiteral("<x> AB in out"));
    // The reader now stands at the end of t, and the next tag closes r, so there is no further
    // child to enter.
    EXPECT_FALSE(reader.readNextStartElement());
}

TEST(XmlReader, SkipsElementsAndReportsContentProblems)
{
    xml::XmlReader reader("<r><skip><deep>1</deep></skip><keep>2</keep></r>", QStringLiteral("parts.xml"));
    ASSERT_TRUE(reader.readNextStartElement());
    ASSERT_TRUE(reader.readNextStartElement());
    // Moves past the matching end tag, nested content included. Without it the next start element
    // would be deep, not keep.
    reader.skipCurrentElement();
    ASSERT_TRUE(reader.readNextStartElement());
    EXPECT_EQ(reader.name(), QStringLiteral("keep"));
    try {
        reader.fail(QStringLiteral("bad number"));
        // Reached only if fail() returns, which callers rely on it never doing.
        FAIL() << "fail() returned";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The XML file \"parts.xml\" cannot be read: bad number"));
    }
}

}

namespace {

// A depth of 2 gives <a><a></a></a>. Each opening tag is three bytes long, which the expected
// column in the nesting test depends on.
QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

}

// Files from outside: nesting past the limit is refused where it goes too
// deep, by the reader and by the document built on it.
TEST(XmlReader, RefusesNestingPastTheLimit)
{
    // The first tag past the limit is number kMaxXmlDepth + 1 and ends at three times that column.
    // With a limit of 2, the third tag would end at column 9.
    const QString expected
        = QStringLiteral("elements are nested more than %1 levels deep (line 1, column %2)")
              .arg(xml::kMaxXmlDepth)
              .arg(3 * (xml::kMaxXmlDepth + 1));
    // Both depths must report the same position, which shows that the refusal comes at the first
    // tag too deep, however many follow.
    for (const int depth : { xml::kMaxXmlDepth + 1, 100000 }) {
        EXPECT_TRUE(readAll(nested(depth)).contains(expected))
            << depth << ": " << readAll(nested(depth)).toStdString();
        try {
            xml::parseDocument(nested(depth), QStringLiteral("input.xml"));
            ADD_FAILURE() << "document of depth " << depth << " accepted";
        } catch (const Exception& error) {
            EXPECT_TRUE(error.message().contains(expected)) << error.message().toStdString();
        }
    }
    // Exactly the limit is still accepted, so the bound is inclusive.
    EXPECT_EQ(readAll(nested(xml::kMaxXmlDepth)), QString());
    EXPECT_EQ(xml::parseDocument(nested(xml::kMaxXmlDepth), QStringLiteral("input.xml"))
                  .documentElement()
                  .tagName(),
        QStringLiteral("a"));
}

TEST(XmlReader, RefusesDocumentsPastTheSizeLimit)
{
    // The spaces alone fill the limit and the two tags add 7 bytes, so the input is only just too
    // large.
    QByteArray large = "<a>" + QByteArray(xml::kMaxXmlDocumentSize, ' ') + "</a>";
    try {
        xml::parseDocument(large, QStringLiteral("large.xml"));
        ADD_FAILURE() << "document past the size limit accepted";
    } catch (const Exception& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("large.xml"))) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(
            QStringLiteral("more than the %1 accepted").arg(xml::kMaxXmlDocumentSize)))
            << error.message().toStdString();
    }
    const QString path = testsupport::freshDir() + "/large.xml";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(large);
    file.close();
    EXPECT_THROW(xml::loadDocument(path), Exception);
}

namespace {

// A source that fails its read once `failAt` bytes have been read, as a
// zip entry whose checksum is wrong fails at its end.
class FailingSource final : public QBuffer {
public:
    FailingSource(const QByteArray& data, qint64 failAt)
        : data_(data)
        , failAt_(failAt)
    {
        // setBuffer keeps a pointer and does not copy, so the bytes must live in a member for as
        // long as the device is read.
        setBuffer(&data_);
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        // Tests the end of the requested block, not the bytes already delivered. With failAt
        // 70000, asking for 2000 bytes at position 69000 fails outright and returns none of the
        // 1000 still before the mark.
        if (pos() + size > failAt_) {
            setErrorString(QStringLiteral("the checksum is wrong"));
            return -1;
        }
        return QBuffer::readData(data, size);
    }

private:
    QByteArray data_;
    qint64 failAt_;
};

std::unique_ptr<QIODevice> source(const QByteArray& data)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// The text of every element whose name is "t", read to the end.
QStringList texts(xml::XmlReader& reader)
{
    QStringList found;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"t")
            found << reader.readElementText();
    return found;
}

// Takes over the device and reads it under maxSize. The result is the error message, or an empty
// string if the whole input was accepted.
QString streamedError(std::unique_ptr<QIODevice> input, qint64 maxSize)
{
    try {
        xml::XmlReader reader(std::move(input), QStringLiteral("part.xml"), maxSize);
        texts(reader);
        return {};
    } catch (const Exception& error) {
        return error.message();
    }
}

}

// A streamed source reads as the same bytes in memory, piece by piece across
// items, and is read to its end; its bounds and its own errors refuse it.
TEST(XmlReader, ReadsAStreamedSourceWithinItsBounds)
{
    QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>";
    for (int i = 0; i < 20000; ++i)
        document += "<t a=\"" + QByteArray::number(i) + "\">caf\xC3\xA9 " + QByteArray::number(i) + "</t>";
    // The trailing comment gives the reader bytes to consume after the root has closed, so the
    // position check below covers them too.
    document += "</r><!-- after the root -->";
    // Also keeps the offsets 70000 and 100000 used in the cases below well inside the document.
    ASSERT_GT(document.size(), 4 * 65536);
    xml::XmlReader inMemory(document, QStringLiteral("part.xml"));
    auto input = source(document);
    // Ownership moves to the reader on the next line, so this plain pointer is kept to ask for the
    // position later. It is valid only while the reader holds the device.
    QIODevice* const read = input.get();
    // The bound equals the document's size, so an input of exactly the permitted length must pass.
    xml::XmlReader streamed(std::move(input), QStringLiteral("part.xml"), document.size());
    EXPECT_EQ(texts(streamed), texts(inMemory));
    EXPECT_EQ(read->pos(), document.size());

    // The text is twice the item limit, while its case allows the full input size, so only the
    // item limit can refuse it.
    const QByteArray longItem = "<r><t>" + QByteArray(2 * xml::kMaxXmlTokenSize, 'x') + "</t></r>";
    // input is a factory because each reader consumes its device. The failure five bytes before
    // the end falls inside the trailing comment, so an error after the root has closed must still
    // be reported.
    const struct {
        const char* label;
        std::function<std::unique_ptr<QIODevice>()> input;
        qint64 maxSize;
        QString expected; // contained in the message
    } cases[] = {
        { "past its size", [&] { return source(document); }, document.size() - 1,
            QStringLiteral("it holds more than the %1 bytes accepted").arg(document.size() - 1) },
        { "one item past its size", [&] { return source(longItem); }, longItem.size(),
            QStringLiteral("one item is longer than the %1 bytes accepted").arg(xml::kMaxXmlTokenSize) },
        { "failing in the middle", [&] { return std::make_unique<FailingSource>(document, 70000); },
            document.size(), QStringLiteral("the checksum is wrong") },
        { "failing after the root",
            [&] { return std::make_unique<FailingSource>(document, document.size() - 5); }, document.size(),
            QStringLiteral("the checksum is wrong") },
        { "cut short", [&] { return source(document.left(100000)); }, document.size(),
            QStringLiteral("Premature end of document") },
        { "empty", [&] { return source({}); }, document.size(), QStringLiteral("part.xml") },
    };
    for (const auto& c : cases) {
        const QString message = streamedError(c.input(), c.maxSize);
        EXPECT_TRUE(message.startsWith(QStringLiteral("The XML file \"part.xml\" cannot be read: ")))
            << c.label << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(c.expected)) << c.label << ": " << message.toStdString();
    }
}
