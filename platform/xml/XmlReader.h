#pragma once
// XML that comes from outside the program (order files, spreadsheet parts) is
// read through this layer only. It sits on Qt's stream reader and refuses what
// an attacker could use against the reader: a document type declaration (and
// with it every external entity and every entity an attacker could declare to
// blow up in expansion) and any entity reference the reader could not expand.
// With no declarations allowed, only the five predefined entities and character
// references remain, so expansion is bounded by the input's size; the stream
// reader's own expansion limit is lowered as a second guard.
//
// Two bounds keep a hostile file from stalling a workstation: a document
// larger than kMaxXmlSize bytes and elements nested deeper than kMaxXmlDepth
// are refused (building a document tree costs time in proportion to the
// depth of every node added).
//
// XmlReader: a checked pull reader for large parts read once (spreadsheets).
// Read from a stream, it takes the data in small pieces as the parse needs
// them, so memory stays bounded by the longest single item of the document,
// which may take at most kMaxXmlTokenSize bytes, instead of growing with the
// document.
// XmlDocument.h: a whole document as a QDomDocument for files that are edited
// and saved again (the order file).

#include <memory>

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QXmlStreamReader>

namespace xml {

// Order files and spreadsheet parts nest fewer than 20 levels.
inline constexpr int kMaxXmlDepth = 256;
// Bytes of one document or part; a sheet of a million rows stays below.
inline constexpr qint64 kMaxXmlSize = qint64(512) << 20;
// Bytes of one item of a streamed document: a text, a tag with its
// attributes, a comment (give or take the piece read last). A spreadsheet
// cell holds at most 32,767 characters.
inline constexpr qint64 kMaxXmlTokenSize = qint64(1) << 20;

class XmlReader final {
public:
    // Resolved: names are split into namespace and local name (name()).
    // AsPlainNames: prefixed names stay whole and namespace declarations are
    // ordinary attributes.
    enum class Namespaces { Resolved, AsPlainNames };

    // Reads `data`; `sourceName` (a file or part name) goes into every error.
    // Throws Exception when data holds more than kMaxXmlSize bytes.
    XmlReader(const QByteArray& data, const QString& sourceName, Namespaces namespaces = Namespaces::Resolved);
    // Reads `source` (open for reading) in pieces as the parse needs them. The
    // readers below also throw when more than maxSize bytes come out of it,
    // when one item takes more than kMaxXmlTokenSize bytes, and with the
    // source's own errorString() when a read of it fails (returns -1). The
    // source is read to its end once the document ends, so a source that
    // checks its data at the end (a zip entry's checksum) has checked them.
    XmlReader(std::unique_ptr<QIODevice> source, const QString& sourceName, qint64 maxSize,
        Namespaces namespaces = Namespaces::Resolved);
    ~XmlReader();

    // Next token. Throws Exception naming the source for malformed XML, a DTD,
    // an entity reference that was not expanded, or an element nested deeper
    // than kMaxXmlDepth.
    QXmlStreamReader::TokenType readNext();
    // Moves to the next start element inside the current element; false at the
    // current element's end (or the document's). Same errors as readNext.
    bool readNextStartElement();
    // Text of the current start element up to its end; child elements are
    // skipped and their text included. Same errors as readNext.
    QString readElementText();
    // Skips to the end of the current start element. Same errors as readNext.
    void skipCurrentElement();

    bool atEnd() const { return stream_.atEnd(); }
    QXmlStreamReader::TokenType tokenType() const { return stream_.tokenType(); }
    bool isStartElement() const { return stream_.isStartElement(); }
    bool isEndElement() const { return stream_.isEndElement(); }
    QStringView name() const { return stream_.name(); }
    QStringView qualifiedName() const { return stream_.qualifiedName(); }
    QStringView namespaceUri() const { return stream_.namespaceUri(); }
    QStringView text() const { return stream_.text(); }
    bool isWhitespace() const { return stream_.isWhitespace(); }
    bool isCDATA() const { return stream_.isCDATA(); }
    QStringView processingInstructionTarget() const { return stream_.processingInstructionTarget(); }
    QStringView processingInstructionData() const { return stream_.processingInstructionData(); }
    QXmlStreamAttributes attributes() const { return stream_.attributes(); }
    // The value of the attribute with this local name, "" when absent.
    QString attribute(QStringView localName) const;

    // Raises the error this reader raises for bad input, for checks of the
    // content the caller makes (a missing element, a bad number).
    [[noreturn]] void fail(const QString& problem) const;

private:
    // Reads to the end of the current element; returns the text inside it.
    QString readToElementEnd();
    // Hands the stream reader the next piece of the source; false at its end.
    bool feed();
    // Reads the source past the end of the document.
    void drain();
    qint64 readSource(char* data, qint64 size);

    QXmlStreamReader stream_;
    QString sourceName_;
    int depth_ = 0;
    std::unique_ptr<QIODevice> source_;
    qint64 maxSize_ = 0;
    qint64 sourceBytes_ = 0;
    // Bytes handed over since the stream reader last completed an item.
    qint64 bytesSinceToken_ = 0;
};

}
