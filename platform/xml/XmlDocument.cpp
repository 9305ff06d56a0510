#include "platform/xml/XmlDocument.h"

#include <QFile>
#include <QXmlStreamWriter>

#include "platform/core/Errors.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/xml/XmlReader.h"

namespace xml {

// The document is read without namespace processing: prefixed names and
// namespace declarations stay plain names and attributes, which the DOM's
// plain accessors find and a save writes back unchanged.
static QDomElement createElement(QDomDocument& document, const XmlReader& reader)
{
    auto element = document.createElement(reader.qualifiedName().toString());
    for (const auto& attribute : reader.attributes())
        element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
    return element;
}

QDomDocument parseDocument(const QByteArray& data, const QString& sourceName)
{
    QDomDocument document;
    XmlReader reader(data, sourceName, XmlReader::Namespaces::AsPlainNames);
    if (data.size() > kMaxXmlDocumentSize)
        reader.fail(QStringLiteral("it holds %1 bytes, more than the %2 accepted")
                        .arg(data.size())
                        .arg(kMaxXmlDocumentSize));
    // A default-constructed document only gets its node once something is
    // created in it, so the top level is tracked as a null parent.
    QDomNode parent;
    const auto append = [&](const QDomNode& node) {
        if (parent.isNull())
            document.appendChild(node);
        else
            parent.appendChild(node);
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            auto element = createElement(document, reader);
            append(element);
            parent = element;
            break;
        }
        case QXmlStreamReader::EndElement:
            parent = parent.parentNode();
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                append(document.createCDATASection(reader.text().toString()));
            else if (!reader.isWhitespace() && parent.isElement())
                append(document.createTextNode(reader.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            append(document.createComment(reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            append(document.createProcessingInstruction(
                reader.processingInstructionTarget().toString(), reader.processingInstructionData().toString()));
            break;
        default:
            break;
        }
    }
    if (document.documentElement().isNull())
        reader.fail(QStringLiteral("the document has no root element"));
    return document;
}

QDomDocument loadDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The XML file \"%1\" cannot be opened: %2").arg(path, file.errorString()));
    // One byte more than accepted is enough to refuse the file.
    return parseDocument(file.read(kMaxXmlDocumentSize + 1), path);
}

// A reader turns a raw carriage return into a line feed, so CR LF in the
// text would come back as LF: it goes out as a character reference.
static void writeText(QXmlStreamWriter& writer, const QString& text)
{
    const auto lines = QStringView(text).split(u'\r');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            writer.writeEntityReference(QStringLiteral("#13"));
        if (!lines[i].isEmpty())
            writer.writeCharacters(lines[i].toString());
    }
}

static void writeNode(QXmlStreamWriter& writer, const QDomNode& node)
{
    if (node.isElement()) {
        const auto element = node.toElement();
        writer.writeStartElement(element.tagName());
        const auto attributes = element.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const auto attribute = attributes.item(i).toAttr();
            writer.writeAttribute(attribute.name(), attribute.value());
        }
        for (auto child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            writeNode(writer, child);
        writer.writeEndElement();
    } else if (node.isCDATASection()) {
        writer.writeCDATA(node.toCDATASection().data());
    } else if (node.isText()) {
        writeText(writer, node.toText().data());
    } else if (node.isComment()) {
        writer.writeComment(node.toComment().data());
    } else if (node.isProcessingInstruction()) {
        const auto instruction = node.toProcessingInstruction();
        // The declaration is written by the writer itself; a second one would
        // make the file unreadable.
        if (instruction.target().compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0)
            writer.writeProcessingInstruction(instruction.target(), instruction.data());
    }
}

QByteArray serializeDocument(const QDomDocument& document)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.writeStartDocument(QStringLiteral("1.0"), true);
    for (auto child = document.firstChild(); !child.isNull(); child = child.nextSibling())
        writeNode(writer, child);
    writer.writeEndDocument();
    return bytes;
}

void saveDocument(const QDomDocument& document, const QString& path)
{
    const QString failure = SaveFileWhole(path, serializeDocument(document));
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("The XML file \"%1\" cannot be written: %2").arg(path, failure));
}

}
