#pragma once
// Spreadsheet workbooks, read and written without a spreadsheet program.
//
// The layer reads .xls files (BIFF8, and BIFF5 as older programs wrote them,
// inside a compound file) and .xlsx packages, and writes .xls as BIFF8 (the
// Excel 97-2003 format) and .xlsx. A workbook is a list of worksheets; a sheet
// holds cells with a value (text, number, boolean, error) and a format
// (number format, alignment, wrapping, font) and column widths. Formulas are
// read as their last computed results and never recalculated; a workbook
// saved again keeps those results as values.
//
// Files: Workbook.h (this), Worksheet.h (cells), CellFormat.h, CellAddress.h,
// NumberFormat.h (displayed text), ExcelDate.h (date serials). Inside:
// CompoundFile (the OLE container of .xls), XlsReader/XlsWriter (BIFF
// records), XlsxReader/XlsxWriter (the XML package, over platform/zip and
// platform/xml).
//
// Damaged or hostile files give an Exception naming the file; every length
// and offset read from a file is checked before it is used, and what a file
// may make the reader keep is bounded (ReadLimits.h).

#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "platform/core/Errors.h"
#include "platform/sheet/CellFormat.h"
#include "platform/sheet/ExcelDate.h"
#include "platform/sheet/Worksheet.h"

namespace sheet {

enum class FileFormat { Xls, Xlsx };

// A file whose content is neither format (whatever its name), as opposed to
// a workbook that cannot be read.
class ENotAWorkbook final : public Exception {
public:
    using Exception::Exception;
};

class Workbook final {
public:
    // An empty workbook (no sheets), 1900 date system, format .xls.
    Workbook();
    ~Workbook();
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;

    // Reads the workbook at `path`; its format is recognised from the
    // content, not the name. Throws Exception naming the file and the cause
    // when it cannot be read, is empty, is password-protected, is damaged or
    // holds more than ReadLimits.h allows; ENotAWorkbook when it holds
    // something else than a workbook.
    static Workbook open(const QString& path);
    // The same from bytes in memory; `sourceName` goes into errors.
    static Workbook read(const QByteArray& data, const QString& sourceName);

    // Writes the workbook back to the file it was opened from (or last saved
    // to), in that file's format. The file is replaced only once the new
    // content is complete. Throws Exception when the workbook has no file,
    // has no sheet, does not fit the format (an .xls holds 65,536 rows, 256
    // columns and 32,767 characters a cell) or cannot be written.
    void save();
    // Writes to `path` in `format`, which becomes the workbook's file. Errors
    // as save().
    void saveAs(const QString& path, FileFormat format);
    // As above, the format chosen by the name: ".xlsx" gives Xlsx, any other
    // name Xls.
    void saveAs(const QString& path);
    // The file's content in `format`. Errors as save(), without the file ones.
    QByteArray toBytes(FileFormat format) const;

    QString fileName() const;
    FileFormat fileFormat() const;

    int sheetCount() const;
    // Sheets count from 0 here (rows and columns from 1). Throws Exception
    // for an index out of range.
    Worksheet& sheet(int index);
    const Worksheet& sheet(int index) const;
    // The sheet with this name (letter case ignored), nullptr when none.
    Worksheet* findSheet(const QString& name);
    // Adds a sheet at the end. Throws Exception for an empty name, one longer
    // than 31 characters or holding : \ / ? * [ ], or one already used.
    Worksheet& addSheet(const QString& name);

    // The sheet shown when the workbook was last saved.
    Worksheet& activeSheet();
    int activeSheetIndex() const;
    void setActiveSheet(int index);

    DateSystem dateSystem() const;
    void setDateSystem(DateSystem system);

    // Every format used in the workbook; index 0 is the default format.
    const std::vector<CellFormat>& formats() const;
    // The index of `format`, added when new.
    int formatIndex(const CellFormat& format);

private:
    std::unique_ptr<WorkbookData> data_;
};

}
