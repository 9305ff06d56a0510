/*
 * Wraps Qt's stream reader with limits on size, nesting and entities, and turns problems into one
 * kind of Exception that names the source. Input is either a byte array held whole or a device
 * read in chunks, which readNext feeds in when the parser runs dry. The other reading methods
 * advance through readNext, so its checks apply to them too.
 */
#include "platform/xml/XmlReader.h"

#include "platform/core/Errors.h"

namespace xml {

// Far above what the predefined entities of a real file need; only a guard
// in case the stream reader ever expands something this layer let through.
static constexpr int entityExpansionLimit = 1024;
// The piece of a streamed source handed to the stream reader at a time.
static constexpr qint64 sourceChunkSize = qint64(64) << 10;

XmlReader::XmlReader(const QByteArray& data, const QString& sourceName, Namespaces namespaces)
    : stream_(data), sourceName_(sourceName)
{
    if (data.size() > kMaxXmlSize)
        fail(
            QStringLiteral("it holds %1 bytes, more than the %2 accepted").arg(data.size()).arg(kMaxXmlSize));
    stream_.setNamespaceProcessing(namespaces == Namespaces::Resolved);
    stream_.setEntityExpansionLimit(entityExpansionLimit);
}

XmlReader::XmlReader(
    std::unique_ptr<QIODevice> source, const QString& sourceName, qint64 maxSize, Namespaces namespaces)
    : sourceName_(sourceName)
    , source_(std::move(source))
    , maxSize_(maxSize)
{
    // No data is handed over yet: the first readNext meets a premature end and calls feed.
    stream_.setNamespaceProcessing(namespaces == Namespaces::Resolved);
    stream_.setEntityExpansionLimit(entityExpansionLimit);
}

XmlReader::~XmlReader() = default;

qint64 XmlReader::readSource(char* data, qint64 size)
{
    const qint64 count = source_->read(data, size);
    if (count < 0)
        fail(source_->errorString());
    // Counts what was really read, so the limit does not depend on a size announced beforehand.
    // With maxSize_ at 100000, a first full chunk of 65536 bytes passes and a second, making
    // 131072, is refused.
    sourceBytes_ += count;
    if (sourceBytes_ > maxSize_)
        fail(QStringLiteral("it holds more than the %1 bytes accepted").arg(maxSize_));
    return count;
}

bool XmlReader::feed()
{
    // Tested before reading, so an item may pass the limit by less than one chunk before it is
    // refused.
    if (bytesSinceToken_ >= kMaxXmlTokenSize)
        fail(QStringLiteral("one item is longer than the %1 bytes accepted (line %2, column %3)")
                 .arg(kMaxXmlTokenSize)
                 .arg(stream_.lineNumber())
                 .arg(stream_.columnNumber()));
    QByteArray chunk(sourceChunkSize, Qt::Uninitialized);
    const qint64 count = readSource(chunk.data(), chunk.size());
    if (count == 0)
        return false;
    chunk.truncate(count);
    stream_.addData(chunk);
    bytesSinceToken_ += count;
    return true;
}

void XmlReader::drain()
{
    QByteArray rest(sourceChunkSize, Qt::Uninitialized);
    // The rest is discarded unparsed, but readSource still applies the size limit and reports read
    // errors.
    while (readSource(rest.data(), rest.size()) > 0) { }
}

QXmlStreamReader::TokenType XmlReader::readNext()
{
    auto token = stream_.readNext();
    // A premature end is recoverable in Qt's reader once more data is added. When the source has
    // none left, feed returns false and the error is reported below.
    while (source_ && stream_.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed())
        token = stream_.readNext();
    bytesSinceToken_ = 0;
    if (stream_.hasError())
        fail(QStringLiteral("%1 (line %2, column %3)")
                 .arg(stream_.errorString())
                 .arg(stream_.lineNumber())
                 .arg(stream_.columnNumber()));
    if (token == QXmlStreamReader::DTD)
        fail(QStringLiteral("document type declarations are not accepted"));
    if (token == QXmlStreamReader::EntityReference)
        fail(QStringLiteral("the entity reference \"&%1;\" is not accepted").arg(stream_.name()));
    // The depth rises only on a start element, as the right side is not evaluated otherwise;
    // exactly kMaxXmlDepth levels pass.
    if (token == QXmlStreamReader::StartElement && ++depth_ > kMaxXmlDepth)
        fail(QStringLiteral("elements are nested more than %1 levels deep (line %2, column %3)")
                 .arg(kMaxXmlDepth)
                 .arg(stream_.lineNumber())
                 .arg(stream_.columnNumber()));
    if (token == QXmlStreamReader::EndElement)
        --depth_;
    if (token == QXmlStreamReader::EndDocument && source_)
        drain();
    return token;
}

bool XmlReader::readNextStartElement()
{
    while (!stream_.atEnd()) {
        const auto token = readNext();
        if (token == QXmlStreamReader::StartElement)
            return true;
        // The end of the enclosing element ends the loop, so a caller must consume each child, by
        // reading its text or skipping it, before asking for the next.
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
    // The element already entered counts as one. Text of nested elements is included:
    // <a>x<b>y</b>z</a> gives "xyz".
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
            // Does not run on into the default case, because fail throws.
            fail(QStringLiteral("unexpected end of the document"));
        default:
            break;
        }
    }
    return text;
}

QString XmlReader::attribute(QStringView localName) const
{
    // Prefixes are not compared, so of two attributes with the same local name the first is
    // returned.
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
