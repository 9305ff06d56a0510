#pragma once
// Whole XML documents that the program loads, edits and saves again (the XML
// order file). Parsing goes through XmlReader, so the same refusals apply: no
// DTD, no external or undeclared entities. Saving always writes the
// declaration version="1.0" standalone="yes", indented for people who open the
// file in a text editor; whitespace-only text between elements is dropped on
// load, so a load and save does not pile up indentation.

#include <QByteArray>
#include <QDomDocument>
#include <QString>

namespace xml {

// Bytes of a document read as a whole tree, which takes many times its size
// in memory; an order file of thousands of lines stays far below.
inline constexpr qint64 kMaxXmlDocumentSize = qint64(64) << 20;

// Parses `data` into a document. Throws Exception naming `sourceName` for
// malformed XML, a DTD, a refused entity, elements nested deeper than
// kMaxXmlDepth or data larger than kMaxXmlDocumentSize.
QDomDocument parseDocument(const QByteArray& data, const QString& sourceName);

// Reads and parses the file at `path`. Throws Exception when the file cannot
// be read, and as parseDocument.
QDomDocument loadDocument(const QString& path);

// The document as UTF-8 bytes with the declaration above.
QByteArray serializeDocument(const QDomDocument& document);

// Writes the document to `path`, replacing the file only once the new content
// is complete. Throws Exception naming the file when it cannot be written.
void saveDocument(const QDomDocument& document, const QString& path);

}
