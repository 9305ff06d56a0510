#include "platform/xml/XmlReader.h"

#include "platform/core/Errors.h"

namespace xml {

// Far above what the predefined entities of a real file need; only a guard
// in case the stream reader ever expands something this layer let through.
static constexpr int entityExpansionLimit = 1024;

XmlReader::XmlReader(const QByteArray& data, const QString& sourceName, Namespaces namespaces)
    : stream_(data), sourceName_(sourceName)
{
    if (data.size() > kMaxXmlSize)
        fail(
            QStringLiteral("it holds %1 bytes, more than the %2 accepted").arg(data.size()).arg(kMaxXmlSize));
    stream_.setNamespaceProcessing(namespaces == Namespaces::Resolved);
    stream_.setEntityExpansionLimit(entityExpansionLimit);
}

QXmlStreamReader::TokenType XmlReader::readNext()
{
    const auto token = stream_.readNext();
    if (stream_.hasError())
        fail(QStringLiteral("%1 (line %2, column %3)")
                 .arg(stream_.errorString())
                 .arg(stream_.lineNumber())
                 .arg(stream_.columnNumber()));
    if (token == QXmlStreamReader::DTD)
        fail(QStringLiteral("document type declarations are not accepted"));
    if (token == QXmlStreamReader::EntityReference)
        fail(QStringLiteral("the entity reference \"&%1;\" is not accepted").arg(stream_.name()));
    if (token == QXmlStreamReader::StartElement && ++depth_ > kMaxXmlDepth)
        fail(QStringLiteral("elements are nested more than %1 levels deep (line %2, column %3)")
                 .arg(kMaxXmlDepth)
                 .arg(stream_.lineNumber())
                 .arg(stream_.columnNumber()));
    if (token == QXmlStreamReader::EndElement)
        --depth_;
    return token;
}

bool XmlReader::readNextStartElement()
{
    while (!stream_.atEnd()) {
        const auto token = readNext();
        if (token == QXmlStreamReader::StartElement)
            return true;
        if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::EndDocument)
            return false;
    }
    return false;
}

QString XmlReader::readElementText()
{
    if (!stream_.isStartElement())
        fail(QStringLiteral("element text read outside a start element"));
    return readToElementEnd();
}

void XmlReader::skipCurrentElement()
{
    readToElementEnd();
}

QString XmlReader::readToElementEnd()
{
    QString text;
    int depth = 1;
    while (depth > 0) {
        switch (readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            text += stream_.text();
            break;
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            fail(QStringLiteral("unexpected end of the document"));
        default:
            break;
        }
    }
    return text;
}

QString XmlReader::attribute(QStringView localName) const
{
    for (const auto& attribute : stream_.attributes())
        if (attribute.name() == localName)
            return attribute.value().toString();
    return {};
}

void XmlReader::fail(const QString& problem) const
{
    throw Exception(QStringLiteral("The XML file \"%1\" cannot be read: %2").arg(sourceName_, problem));
}

}
