/*
 * Loads, builds and saves workbooks, choosing between the .xls and .xlsx code. Loading runs from
 * open through read, which picks the reader by the first bytes of the data, not by the file name;
 * saving runs from save through saveAs to toBytes, which picks the writer. The state sits in one
 * WorkbookData, which the sheets are built on. Cell formats are kept once each and known by their
 * index.
 */
#include "platform/sheet/Workbook.h"

#include <QFile>
#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/os/LinkSafeFiles.h"
#include "platform/sheet/WorkbookData.h"
#include "platform/sheet/XlsReader.h"
#include "platform/sheet/XlsWriter.h"
#include "platform/sheet/XlsxReader.h"
#include "platform/sheet/XlsxWriter.h"

namespace sheet {

// Enters the format that `formats` starts with under index 0, so formatIndex finds it instead of
// appending it again.
WorkbookData::WorkbookData() { formatIndexes_.insert(formats.front(), 0); }

int WorkbookData::formatIndex(const CellFormat& format)
{
    const auto found = formatIndexes_.constFind(format);
    if (found != formatIndexes_.constEnd())
        return found.value();
    formats.push_back(format);
    const int index = int(formats.size() - 1);
    formatIndexes_.insert(format, index);
    return index;
}

// Parses a number format on first use and keeps it. The cache holds pointers, so a reference
// returned earlier survives the resize. It is filled although the method is const, so calls from
// several threads need a lock outside.
const NumberFormat& WorkbookData::numberFormat(int index) const
{
    if (parsedFormats_.size() < formats.size())
        parsedFormats_.resize(formats.size());
    auto& parsed = parsedFormats_.at(size_t(index));
    if (!parsed)
        parsed = std::make_unique<NumberFormat>(formats.at(size_t(index)).numberFormat);
    return *parsed;
}

Workbook::Workbook()
    : data_(std::make_unique<WorkbookData>())
{
}

Workbook::~Workbook() = default;
// Only the pointer moves: the WorkbookData stays where it is, so the sheets' references to it
// hold. The source is left without data and may only be assigned to or destroyed.
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

Workbook Workbook::open(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The workbook \"%1\" cannot be opened: %2").arg(path, file.errorString()));
    auto workbook = read(file.readAll(), path);
    workbook.data_->fileName = path;
    return workbook;
}

Workbook Workbook::read(const QByteArray& data, const QString& sourceName)
{
    static const QByteArray compoundSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    const auto cannotBeRead = [&sourceName](const QString& cause) {
        return QStringLiteral("The workbook \"%1\" cannot be read: %2").arg(sourceName, cause);
    };
    const bool xls = data.startsWith(compoundSignature);
    if (data.isEmpty())
        throw Exception(cannotBeRead(QStringLiteral("it is empty.")));
    // Thrown before the try below, so the catch there cannot turn it into a plain Exception.
    if (!xls && !data.startsWith("PK\x03\x04"))
        throw ENotAWorkbook(cannotBeRead(QStringLiteral("it is neither an .xls nor an .xlsx workbook.")));
    Workbook workbook;
    try {
        workbook.data_->fileFormat = xls ? FileFormat::Xls : FileFormat::Xlsx;
        if (xls)
            readXls(data, workbook);
        else
            readXlsx(data, workbook);
        if (workbook.sheetCount() == 0)
            throw Exception(QStringLiteral("it holds no worksheet."));
    } catch (const Exception& error) {
        // Puts the file's name before the bare cause: "it holds no worksheet." becomes "The
        // workbook "a.xls" cannot be read: it holds no worksheet."
        throw Exception(cannotBeRead(error.message()));
    }
    return workbook;
}

QByteArray Workbook::toBytes(FileFormat format) const
{
    if (sheetCount() == 0)
        throw Exception(QStringLiteral("A workbook without sheets cannot be saved."));
    return format == FileFormat::Xlsx ? writeXlsx(*this) : writeXls(*this);
}

void Workbook::save()
{
    if (data_->fileName.isEmpty())
        throw Exception(QStringLiteral("The workbook has no file to be saved to."));
    saveAs(data_->fileName, data_->fileFormat);
}

void Workbook::saveAs(const QString& path, FileFormat format)
{
    // toBytes runs before the file is touched, so a workbook it refuses leaves the file alone.
    // Name and format change only after a successful write; after a failure, save still goes to
    // the former file.
    const QString failure = SaveFileWhole(path, toBytes(format));
    if (!failure.isEmpty())
        throw Exception(QStringLiteral("The workbook \"%1\" cannot be written: %2").arg(path, failure));
    data_->fileName = path;
    data_->fileFormat = format;
}

void Workbook::saveAs(const QString& path)
{
    // "Book.XLSX" is written as .xlsx; any other suffix, or none, gives .xls.
    const bool xlsx = QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    saveAs(path, xlsx ? FileFormat::Xlsx : FileFormat::Xls);
}

QString Workbook::fileName() const
{
    return data_->fileName;
}

FileFormat Workbook::fileFormat() const
{
    return data_->fileFormat;
}

int Workbook::sheetCount() const
{
    return int(data_->sheets.size());
}

Worksheet& Workbook::sheet(int index)
{
    if (index < 0 || index >= sheetCount())
        throw Exception(QStringLiteral("The workbook has no sheet number %1.").arg(index + 1));
    return *data_->sheets[size_t(index)];
}

const Worksheet& Workbook::sheet(int index) const
{
    return const_cast<Workbook*>(this)->sheet(index);
}

Worksheet* Workbook::findSheet(const QString& name)
{
    for (auto& sheet : data_->sheets)
        if (sheet->name().compare(name, Qt::CaseInsensitive) == 0)
            return sheet.get();
    return nullptr;
}

Worksheet& Workbook::addSheet(const QString& name)
{
    static const QString forbidden = QStringLiteral(":\\/?*[]");
    const bool badCharacter = std::any_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); });
    if (name.trimmed().isEmpty() || name.size() > 31 || badCharacter)
        throw Exception(QStringLiteral("\"%1\" cannot be the name of a worksheet.").arg(name));
    if (findSheet(name))
        throw Exception(QStringLiteral("The workbook already has a worksheet named \"%1\".").arg(name));
    // Sheets are held by pointer, so references to earlier ones survive the growth of the list.
    data_->sheets.push_back(std::make_unique<Worksheet>(*data_, name));
    return *data_->sheets.back();
}

Worksheet& Workbook::activeSheet()
{
    return sheet(activeSheetIndex());
}

int Workbook::activeSheetIndex() const
{
    // With 3 sheets a stored 7 gives 2; with none the result is 0, for which activeSheet throws.
    return std::clamp(data_->activeSheet, 0, std::max(0, sheetCount() - 1));
}

void Workbook::setActiveSheet(int index)
{
    // Called for its range check alone, which throws before a bad index is stored.
    sheet(index);
    data_->activeSheet = index;
}

DateSystem Workbook::dateSystem() const
{
    return data_->dateSystem;
}

void Workbook::setDateSystem(DateSystem system)
{
    data_->dateSystem = system;
}

const std::vector<CellFormat>& Workbook::formats() const
{
    return data_->formats;
}

int Workbook::formatIndex(const CellFormat& format)
{
    return data_->formatIndex(format);
}

}
