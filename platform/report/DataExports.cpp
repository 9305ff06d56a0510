// The outputs made from the printed values: CSV, tab-separated text, XML and
// the Lotus worksheet.
#include "platform/report/PageExports.h"

#include <QDataStream>
#include <QXmlStreamWriter>

#include "platform/report/ReportError.h"

namespace report {

namespace {

    // Each field is quoted, whether it needs it or not, so commas and line breaks can stand inside
    // it. A quote is doubled: 5" pipe becomes "5"" pipe".
    QString csvField(const QString& text)
    {
        QString doubled = text;
        doubled.replace(u'"', QStringLiteral("\"\""));
        return u'"' + doubled + u'"';
    }

    // Tab-separated text has no quoting here, so a tab or line break inside a value would split
    // the row; each such character becomes a blank, and a CR LF pair becomes two.
    QString tabField(QString text)
    {
        text.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
        return text;
    }

    // Lotus worksheet records: opcode, length, data, all little-endian.
    class LotusWriter final {
    public:
        LotusWriter()
            : stream_(&bytes_, QIODevice::WriteOnly)
        {
            // QDataStream writes big-endian unless told otherwise, so each stream that writes
            // worksheet data has to set this itself.
            stream_.setByteOrder(QDataStream::LittleEndian);
            stream_.setFloatingPointPrecision(QDataStream::DoublePrecision);
        }

        void record(quint16 opcode, const QByteArray& data)
        {
            // The length field has 16 bits. The data goes out with writeRawData because the stream
            // operator for QByteArray would put a length of its own in front.
            stream_ << opcode << static_cast<quint16>(data.size());
            stream_.writeRawData(data.constData(), static_cast<int>(data.size()));
        }

        static QByteArray cellHeader(quint16 column, quint16 row)
        {
            QByteArray data;
            QDataStream s(&data, QIODevice::WriteOnly);
            s.setByteOrder(QDataStream::LittleEndian);
            // Format byte 0xFF: protected off, the worksheet's default format.
            s << static_cast<quint8>(0xFF) << column << row;
            return data;
        }

        // Must stay declared before stream_, which is built on its address.
        QByteArray bytes_;
        QDataStream stream_;
    };

}

// A comma selects the quoted form; any other separator gets the form that replaces tabs and line
// breaks. The result is UTF-8 without a byte order mark.
QByteArray delimitedLines(const RenderedReport& report, QChar separator)
{
    QString out;
    for (const DataLine& line : report.dataLines) {
        QStringList fields;
        for (const DataCell& cell : line.cells)
            fields << (separator == u',' ? csvField(cell.text) : tabField(cell.text));
        out += fields.join(separator) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

// Writes the printed text of each cell, not its typed value. The stream writer escapes markup
// characters such as "&" and "<".
QByteArray xmlLines(const RenderedReport& report)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Report"));
    xml.writeAttribute(QStringLiteral("title"), report.title);
    for (const DataLine& line : report.dataLines) {
        xml.writeStartElement(QStringLiteral("Section"));
        xml.writeAttribute(QStringLiteral("name"), line.section);
        for (const DataCell& cell : line.cells) {
            xml.writeStartElement(QStringLiteral("Field"));
            xml.writeAttribute(QStringLiteral("name"), cell.name);
            xml.writeCharacters(cell.text);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QByteArray lotusWorksheet(const RenderedReport& report)
{
    constexpr int kMaxRows = 8192;
    constexpr int kMaxColumns = 256;
    int columns = 0;
    for (const DataLine& line : report.dataLines)
        columns = std::max(columns, static_cast<int>(line.cells.size()));
    const int rows = static_cast<int>(report.dataLines.size());
    // Checked before anything is written. These limits also keep the row and column numbers within
    // the 16 bits they are cast to below.
    if (rows > kMaxRows || columns > kMaxColumns)
        throw EReportError(ReportErrorCode::OutputFailed,
            QStringLiteral("The report has %1 rows of %2 values; a Lotus worksheet holds %3 rows of %4.")
                .arg(rows)
                .arg(columns)
                .arg(kMaxRows)
                .arg(kMaxColumns));
    LotusWriter writer;
    writer.record(0x0000, QByteArray::fromHex("0604")); // BOF: a 1-2-3 release 2 worksheet
    QByteArray range;
    {
        QDataStream s(&range, QIODevice::WriteOnly);
        s.setByteOrder(QDataStream::LittleEndian);
        // First column and row, then last column and row: 10 lines of at most 3 cells give 0, 0,
        // 2, 9. An empty report gives the single cell 0, 0, because 0 - 1 would wrap around to
        // 65535.
        s << quint16(0) << quint16(0) << quint16(std::max(columns, 1) - 1) << quint16(std::max(rows, 1) - 1);
    }
    writer.record(0x0006, range);
    for (int r = 0; r < rows; ++r) {
        const DataLine& line = report.dataLines[static_cast<std::size_t>(r)];
        for (int c = 0; c < static_cast<int>(line.cells.size()); ++c) {
            const DataCell& cell = line.cells[static_cast<std::size_t>(c)];
            QByteArray data = LotusWriter::cellHeader(static_cast<quint16>(c), static_cast<quint16>(r));
            // Only values held as a double become worksheet numbers. Others go in as labels with
            // their printed text, and an empty text writes no cell.
            if (cell.value.typeId() == QMetaType::Double) {
                // Append puts the eight bytes of the number behind the five of the cell header.
                QDataStream s(&data, QIODevice::Append);
                s.setByteOrder(QDataStream::LittleEndian);
                s.setFloatingPointPrecision(QDataStream::DoublePrecision);
                s << cell.value.toDouble();
                writer.record(0x000E, data);
            } else if (!cell.text.isEmpty()) {
                // A label starts with its alignment prefix and holds at most 240 characters.
                data.append('\'');
                // 239 characters and the prefix make up the 240. Labels are single-byte text, so
                // characters outside Latin-1 do not survive.
                data.append(cell.text.left(239).toLatin1());
                data.append('\0');
                writer.record(0x000F, data);
            }
        }
    }
    // The empty record with opcode 1 ends the worksheet.
    writer.record(0x0001, QByteArray());
    return writer.bytes_;
}

}
