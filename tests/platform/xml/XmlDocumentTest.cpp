/*
 * Builds or parses small DOM documents, passes them through the save, load, parse and serialize
 * functions of the xml namespace, and compares what comes back. The round trips cover escaping,
 * carriage returns, prefixed names and stable output. The last test covers input that must raise
 * an Exception rather than yield a document.
 */
#include "platform/xml/XmlDocument.h"

#include <QFile>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(XmlDocument, SavesWithStandaloneDeclarationAndLoadsBack)
{
    QDomDocument document;
    auto root = document.createElement(QStringLiteral("QzExport"));
    document.appendChild(root);
    auto order = document.createElement(QStringLiteral("order"));
    root.appendChild(order);
    auto number = document.createElement(QStringLiteral("Hponumber"));
    // The ampersand and angle brackets are markup characters, so the text comes back unchanged
    // only if saving escapes them.
    number.appendChild(document.createTextNode(QStringLiteral("PO-1 & <2>")));
    order.appendChild(number);
    order.appendChild(document.createElement(QStringLiteral("Hpodesc")));

    const QString path = testsupport::freshDir() + "/orders.xml";
    xml::saveDocument(document, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>")) << bytes.constData();

    const auto loaded = xml::loadDocument(path);
    const auto loadedRoot = loaded.documentElement();
    EXPECT_EQ(loadedRoot.tagName(), QStringLiteral("QzExport"));
    const auto loadedOrder = loadedRoot.firstChildElement(QStringLiteral("order"));
    EXPECT_EQ(loadedOrder.firstChildElement(QStringLiteral("Hponumber")).text(), QStringLiteral("PO-1 & <2>"));
    // Counts nodes, not just elements: Hponumber and the empty Hpodesc make 2, and an indentation
    // text node kept by loading would raise the number.
    EXPECT_EQ(loadedOrder.childNodes().count(), 2);
    // Saving again gives the same bytes: indentation does not pile up.
    EXPECT_EQ(xml::serializeDocument(loaded), bytes);
}

TEST(XmlDocument, CarriageReturnsSurviveASaveAndReload)
{
    // An XML parser turns a raw "\r\n" or a lone "\r" into "\n", so these texts survive only if
    // each carriage return is written as a character reference. The samples cover a pair, a lone
    // one, two in a row and one at the end.
    const QString texts[] = {
        QStringLiteral("line1\r\nline2"),
        QStringLiteral("\r"),
        QStringLiteral("a\r\rb\n"),
        QStringLiteral("ends\r\n"),
    };
    QDomDocument document;
    auto root = document.createElement(QStringLiteral("notes"));
    document.appendChild(root);
    for (const auto& text : texts) {
        auto note = document.createElement(QStringLiteral("note"));
        // The same text also goes into an attribute, where parsing is stricter: raw line breaks
        // there become spaces.
        note.setAttribute(QStringLiteral("memo"), text);
        note.appendChild(document.createTextNode(text));
        root.appendChild(note);
    }
    const auto bytes = xml::serializeDocument(document);
    EXPECT_FALSE(bytes.contains('\r'));
    const auto notes = xml::parseDocument(bytes, QStringLiteral("notes.xml")).elementsByTagName(QStringLiteral("note"));
    // The loop indexes texts by note position, so a differing count must stop the test here.
    ASSERT_EQ(notes.size(), int(std::size(texts)));
    for (int i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes.at(i).toElement().text(), texts[i]) << i;
        EXPECT_EQ(notes.at(i).toElement().attribute(QStringLiteral("memo")), texts[i]) << i;
    }
}

TEST(XmlDocument, KeepsPrefixedNamesAndNamespaceDeclarations)
{
    const QByteArray input = "<a:r xmlns:a=\"urn:a\" a:x=\"1\"><a:c>t</a:c></a:r>";
    const auto document = xml::parseDocument(input, QStringLiteral("ns.xml"));
    // Parsing, serializing and parsing again shows a prefix lost in either direction.
    const auto again = xml::parseDocument(xml::serializeDocument(document), QStringLiteral("again.xml"));
    const auto root = again.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("a:r"));
    EXPECT_EQ(root.attribute(QStringLiteral("xmlns:a")), QStringLiteral("urn:a"));
    EXPECT_EQ(root.attribute(QStringLiteral("a:x")), QStringLiteral("1"));
    EXPECT_EQ(root.firstChildElement().text(), QStringLiteral("t"));
}

TEST(XmlDocument, RefusesExternalEntityAndMissingFile)
{
    const QString path = testsupport::freshDir() + "/evil.xml";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The refusal is expected to name the document type declaration, so the input is turned down
    // before the entity matters.
    file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE QzExport [<!ENTITY secret SYSTEM \"file:///etc/hostname\">]>\n"
               "<QzExport><order><Hpodesc>&secret;</Hpodesc></order></QzExport>");
    // Closing flushes the data, so the load below sees the whole file.
    file.close();
    try {
        xml::loadDocument(path);
        FAIL() << "a document with an external entity was loaded";
    } catch (const Exception& error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("document type declarations are not accepted")))
            << error.message().toStdString();
    }
    EXPECT_THROW(xml::loadDocument(path + ".missing"), Exception);
    // A well-formed comment is not enough: without a root element the input is refused.
    EXPECT_THROW(xml::parseDocument("<!-- only a comment -->", QStringLiteral("empty.xml")), Exception);
}

}
