#pragma once
// The state of a workbook that its sheets share: the format table, with each
// number format parsed once, and the date system.

#include <memory>
#include <vector>

#include <QHash>
#include <QString>

#include "platform/sheet/CellFormat.h"
#include "platform/sheet/ExcelDate.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"

namespace sheet {

inline size_t qHash(const Font& font, size_t seed = 0)
{
    return qHashMulti(seed, font.name, font.size, font.bold, font.italic, font.underline);
}

inline size_t qHash(const CellFormat& format, size_t seed = 0)
{
    return qHashMulti(seed, format.numberFormat, int(format.horizontal), format.wrapText, format.font);
}

struct WorkbookData {
    WorkbookData();

    std::vector<std::unique_ptr<Worksheet>> sheets;
    std::vector<CellFormat> formats { CellFormat {} };
    DateSystem dateSystem = DateSystem::Date1900;
    int activeSheet = 0;
    QString fileName;
    FileFormat fileFormat = FileFormat::Xls;

    int formatIndex(const CellFormat& format);
    // The parsed number format of format `index`.
    const NumberFormat& numberFormat(int index) const;

private:
    mutable std::vector<std::unique_ptr<NumberFormat>> parsedFormats_;
    // The index of each format by its content: a workbook read from a file
    // may bring thousands of formats, each looked up when first used.
    QHash<CellFormat, int> formatIndexes_;
};

}
