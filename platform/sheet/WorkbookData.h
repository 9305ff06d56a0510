#pragma once
// The state of a workbook that its sheets share: the format table, with each
// number format parsed once, and the date system.

#include <memory>
#include <vector>

#include <QString>

#include "platform/sheet/CellFormat.h"
#include "platform/sheet/ExcelDate.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"

namespace sheet {

struct WorkbookData {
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
};

}
