#include "platform/xml/XmlReader.h"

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
        xml::XmlReader reader(data, QStringLiteral("input.xml"));
        while (!reader.atEnd())
            reader.readNext();
        return {};
    } catch (const Exception& error) {
        return error.message();
    }
}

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
    xml::XmlReader reader("<r a=\"1 &amp; 2\"><t>&lt;x&gt; &#65;&#x42; <i>in</i> out</t></r>", QStringLiteral("x"));
    ASSERT_TRUE(reader.readNextStartElement());
    EXPECT_EQ(reader.attribute(u"a"), QStringLiteral("1 & 2"));
    ASSERT_TRUE(reader.readNextStartElement());
    EXPECT_EQ(reader.readElementText(), QStringLiteral("<x> AB in out"));
    EXPECT_FALSE(reader.readNextStartElement());
}

TEST(XmlReader, SkipsElementsAndReportsContentProblems)
{
    xml::XmlReader reader("<r><skip><deep>1</deep></skip><keep>2</keep></r>", QStringLiteral("parts.xml"));
    ASSERT_TRUE(reader.readNextStartElement());
    ASSERT_TRUE(reader.readNextStartElement());
    reader.skipCurrentElement();
    ASSERT_TRUE(reader.readNextStartElement());
    EXPECT_EQ(reader.name(), QStringLiteral("keep"));
    try {
        reader.fail(QStringLiteral("bad number"));
        FAIL() << "fail() returned";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The XML file \"parts.xml\" cannot be read: bad number"));
    }
}

}

namespace {

QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

}

// Files from outside: nesting past the limit is refused where it goes too
// deep, by the reader and by the document built on it.
TEST(XmlReader, RefusesNestingPastTheLimit)
{
    const QString expected
        = QStringLiteral("elements are nested more than %1 levels deep (line 1, column %2)")
              .arg(xml::kMaxXmlDepth)
              .arg(3 * (xml::kMaxXmlDepth + 1));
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
    EXPECT_EQ(readAll(nested(xml::kMaxXmlDepth)), QString());
    EXPECT_EQ(xml::parseDocument(nested(xml::kMaxXmlDepth), QStringLiteral("input.xml"))
                  .documentElement()
                  .tagName(),
        QStringLiteral("a"));
}

TEST(XmlReader, RefusesDocumentsPastTheSizeLimit)
{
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
